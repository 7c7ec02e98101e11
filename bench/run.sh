#!/usr/bin/env bash
# The program's benchmarks, side by side with mpv and VLC on this machine, in
# one run, under one Xvfb, with software decoding and null audio outputs.
#
#   bench/run.sh [--quick] [--rounds N] [--build-dir DIR] [--out FILE]
#
# Installs what it needs from Debian's packages by name (mpv, vlc, ffmpeg,
# xvfb, the xcb headers of the helpers), builds the program and the helpers
# of bench/ in Release, makes its test media with ffmpeg in a temporary
# folder, measures, and prints a Markdown summary (medians with min and max,
# and the ratios the targets are stated in). --quick: one round with short
# windows, to try the bench out. See bench/README.md.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
build="$repo/build-bench"
rounds=5
quick=0
out=""
while [ $# -gt 0 ]; do
    case "$1" in
    --quick) quick=1; rounds=1 ;;
    --rounds) rounds=$2; shift ;;
    --build-dir) build=$2; shift ;;
    --out) out=$2; shift ;;
    *) echo "usage: bench/run.sh [--quick] [--rounds N] [--build-dir DIR] [--out FILE]" >&2; exit 2 ;;
    esac
    shift
done
# Players compared in runs of their own take fewer rounds than the main pairs.
side_rounds=$(( rounds > 3 ? 3 : rounds ))
cpu_ms=10000; [ $quick = 1 ] && cpu_ms=4000

log() { echo "== $*" >&2; }

# ---------------------------------------------------------------- packages
packages=(mpv vlc ffmpeg xvfb cmake g++ pkg-config libxcb1-dev libxcb-shm0-dev libxcb-damage0-dev libxcb-res0-dev libmpv-dev
          qt6-base-dev libgl-dev util-linux)
missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    log "installing ${missing[*]}"
    sudo=""; [ "$(id -u)" != 0 ] && sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# ------------------------------------------------------------------- build
log "building in $build"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVEKO_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j2 --target veko veko_bench benchx >/dev/null
benchx="$build/bench/benchx"
veko_bench="$build/bench/veko_bench"

# --------------------------------------------------------- temporary folder
tmp=$(mktemp -d /tmp/veko-bench.XXXXXX)
xvfb_pid=""
bus_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
chmod 755 "$tmp"
raw="$tmp/raw.txt"
: >"$raw"

# Players run as an unprivileged user when the bench runs as root (VLC
# refuses root), all of them alike.
runas=()
if [ "$(id -u)" = 0 ]; then
    runas=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
mkdir -m 777 "$tmp/home" "$tmp/runtime-dir" "$tmp/sockets"
chmod 700 "$tmp/runtime-dir"
[ ${#runas[@]} -gt 0 ] && chown 65534:65534 "$tmp/runtime-dir"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_CACHE_HOME="$tmp/home/.cache"
export XDG_DATA_HOME="$tmp/home/.local/share" XDG_RUNTIME_DIR="$tmp/runtime-dir"
# No sound server and no ALSA device: the program's engine falls back to its
# null audio output (checked below); mpv and VLC are told to use theirs.
: >"$tmp/asound.conf"
export ALSA_CONFIG_PATH="$tmp/asound.conf" PULSE_SERVER="unix:$tmp/no-pulse" PIPEWIRE_REMOTE="$tmp/no-pipewire"
unset DBUS_SESSION_BUS_ADDRESS || true
# Every player gets the same private session bus, started here: without one,
# a player's first window would wait for the bus library to launch a bus
# (where dbus-x11 is installed), and the start-up figure would measure that.
if command -v dbus-daemon >/dev/null; then
    bus_info=$("${runas[@]}" dbus-daemon --session --fork --print-address=1 --print-pid=1)
    DBUS_SESSION_BUS_ADDRESS=$(printf '%s\n' "$bus_info" | sed -n 1p)
    bus_pid=$(printf '%s\n' "$bus_info" | sed -n 2p)
    export DBUS_SESSION_BUS_ADDRESS
fi

# -------------------------------------------------------------------- media
log "making test media"
media="$tmp/media"
mkdir -m 755 "$media"
make_media() { # WxH file
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=$1:rate=30:duration=20" \
        -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=20" \
        -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$2"
    chmod 644 "$2"
}
make_media 1280x720 "$media/h264-720p30.mp4"
make_media 1920x1080 "$media/h264-1080p30.mp4"

# Settings files: a small one, and one of 1 MB whose entries the program
# reads come after a megabyte of others.
small_ini="$tmp/small.ini"
printf '[Program]\r\nPlayerlist=1\r\nfilter=\r\nOpenlist=%s\r\n[Notelist]\r\n' "$media" >"$small_ini"
for n in 1 2 3 4 5; do printf '%s=%s/clip%s.mp4\r\n' "$n" "$media" "$n" >>"$small_ini"; done
big_ini="$tmp/big.ini"
small_size=$(stat -c %s "$small_ini")
awk -v limit=$((1048576 - small_size)) 'BEGIN {
    line = "[Favourites]\r\n"; printf "%s", line; total = length(line)
    for (i = 0; total < limit; i++) {
        line = sprintf("%05d=/home/user/Videos/Favourites/Episode %05d of the long series.mkv\r\n", i, i)
        if (total + length(line) > limit) break
        printf "%s", line; total += length(line)
    }
}' >"$big_ini"
cat "$small_ini" >>"$big_ini"
# A run directory of the program: executable, skins and a settings file.
rundir() { # name ini
    local d="$tmp/run-$1"
    mkdir -p "$d"
    cp "$build/app/veko" "$d/"
    cp -r "$build/app/skin" "$d/"
    cp "$2" "$d/Config.ini"
    chmod -R a+rwX "$d"
    echo "$d"
}
run_small=$(rundir small "$small_ini")
run_big=$(rundir big "$big_ini")

# ------------------------------------------------------------------- X server
display=""
for n in 1 2 3 4 5 6 7 8 9; do # mpv uses shared memory only on displays below 10
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
[ -n "$display" ] || { echo "no free X display :1..:9" >&2; exit 1; }
# A black root (-br): a window shows what lies beneath it until its owner
# draws, and Xvfb's default grey weave would count as half lit.
Xvfb "$display" -screen 0 1920x1080x24 -br -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
renderer=$("$veko_bench" renderer 2>/dev/null || true)
log "Xvfb on $display; OpenGL renderer: $renderer"
echo "renderer $renderer" >>"$raw"

# ------------------------------------------------------------------ helpers
record() { # group config line...
    local group=$1 config=$2; shift 2
    echo "$group $config $*" >>"$raw"
    echo "$group $config $*" >&2
}
quiet() { "$@" 2>/dev/null; }

mpv_common=(mpv --no-config --really-quiet --ao=null --hwdec=no --osd-level=0 --no-osd-bar --no-input-default-bindings)
vlc_common=(vlc --no-qt-privacy-ask --aout=adummy --avcodec-hw=none --no-video-title-show)

startup_veko() { quiet "$benchx" launch --map --settle-ms 2000 -- "${runas[@]}" "$1/veko"; }
startup_mpv() { quiet "$benchx" launch --map --settle-ms 2000 -- "${runas[@]}" "${mpv_common[@]}" --vo=x11 --idle=yes --force-window=yes --geometry=620x388; }
startup_vlc() { quiet "$benchx" launch --map --settle-ms 2000 -- "${runas[@]}" "${vlc_common[@]}"; }

# CPU from 2 s to 2 s + cpu_ms after the start, with the X server's beside it.
cpu_args() { echo --cpu-from-ms 2000 --cpu-ms "$cpu_ms" --also-pid "$xvfb_pid"; }
play_seconds=$(awk -v ms="$cpu_ms" 'BEGIN { printf "%.1f", (ms + 2500) / 1000 }')
cpu_veko() { # surface file area
    local area_arg=(); [ "$3" != default ] && area_arg=(--area "$3")
    quiet "$benchx" launch $(cpu_args) --wait-exit-ms 4000 -- "${runas[@]}" "$veko_bench" play \
        --rundir "$run_small" --file "$2" --surface "$1" --seconds "$play_seconds" "${area_arg[@]}" | tr '\n' ' '
}
cpu_mpv() { # vo file WxH [mpv options]
    local sock="$tmp/sockets/mpv-$RANDOM.sock"
    quiet "$benchx" launch $(cpu_args) --report-area --mpv-ipc "$sock" -- "${runas[@]}" "${mpv_common[@]}" --vo="$1" \
        --geometry="$3" --input-ipc-server="$sock" "${@:4}" "$2"
}
cpu_vlc() { # file WxH video-width
    # Its Qt window keeps its own size whatever --width/--height say (a video
    # area of about 600x346), and a video window of its own ignores them
    # too: it takes the video's size times --zoom (0.667, not 0.6667, gives
    # 1920x1080 exactly 1280x720).
    local zoom; zoom=$(awk -v w="${2%x*}" -v v="$3" 'BEGIN { printf "%.3f", int(w * 1000 / v + 0.999) / 1000 }')
    quiet "$benchx" launch $(cpu_args) --report-area -- "${runas[@]}" "${vlc_common[@]}" --no-embedded-video \
        --zoom="$zoom" "$1"
}
# The size of the picture a CPU line reports ("vo_area=WxH"); the row is
# named after it, so that a player that did not get the size asked for is
# left out of that size's comparisons (and shows in the summary's list).
area_of() { printf '%s\n' "$1" | sed -n 's/.*vo_area=\([0-9]*x[0-9]*\).*/\1/p'; }
cpu_decode() { quiet "$benchx" launch $(cpu_args) -- "${runas[@]}" ffmpeg -nostdin -loglevel error -re -i "$1" -f null -; }

# The video area of the program's window as it is made, its place in the
# window, and the window's size.
layout=$(quiet "$veko_bench" play --rundir "$run_small" --file "$media/h264-720p30.mp4" --seconds 1.5)
default_area=$(area_of "$layout")
default_rect=$(printf '%s\n' "$layout" | sed -n 's/.*vo_rect=\([0-9]*,[0-9]*,[0-9]*x[0-9]*\).*/\1/p')
default_window=$(printf '%s\n' "$layout" | sed -n 's/.*window=\([0-9]*x[0-9]*\).*/\1/p')
[ -n "$default_area" ] && [ -n "$default_rect" ] || { echo "the program did not play" >&2; exit 1; }
log "default video area $default_rect in a window of $default_window"
echo "layout veko vo_rect=$default_rect window=$default_window" >>"$raw"
size_of() { [ "$1" = default ] && echo "$default_area" || echo "$1"; }

seeks=12,3,16,1,14,4

# Audio output of the program's engine: must be the null one.
ao=$(quiet "$veko_bench" play --rundir "$run_small" --file "$media/h264-720p30.mp4" --seconds 2 | sed -n 's/.*ao=\([^ ]*\).*/\1/p')
[ "$ao" = null ] || { echo "the engine's audio output is '$ao', not null: a sound device is reachable" >&2; exit 1; }

log "load before measuring: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "load_before $(cut -d' ' -f1-3 /proc/loadavg)" >>"$raw"

# ---------------------------------------------------- 1. start-up and memory
log "start-up and idle memory"
startup_veko "$run_small" >/dev/null; startup_mpv >/dev/null; startup_vlc >/dev/null # warm-up
for r in $(seq "$rounds"); do
    record startup veko "$(startup_veko "$run_small")"
    record startup veko-1MB-ini "$(startup_veko "$run_big")"
    record startup mpv-x11 "$(startup_mpv)"
    record startup vlc "$(startup_vlc)"
done

# -------------------------------------- 1b. open with, and hand-over
# "Open with": the program started with the 720p file, from just before fork
# to its first picture on the server; the same for mpv. The program's picture
# is watched at the rectangle its own layout gives (default_rect), checked
# by the window's size; mpv's window is its picture.
log "open with, hand-over"
open_file="$media/h264-720p30.mp4"
fresh_run() { rm -rf "$tmp/run-open"; rundir open "$small_ini"; }
check_window() { # line
    case "$1" in
    *"window=$default_window "*) printf '%s\n' "$1" ;;
    *) printf '%s error=window_not_%s\n' "$1" "$default_window" ;;
    esac
}
openwith_veko() {
    local d; d=$(fresh_run)
    check_window "$(quiet "$benchx" first-picture --area "$default_rect" -- "${runas[@]}" "$d/veko" "$open_file")"
}
openwith_mpv() { quiet "$benchx" first-picture -- "${runas[@]}" "${mpv_common[@]}" --vo=x11 "$open_file"; }
# A second "veko FILE" while an idle program (nothing loaded) runs: to the
# picture of FILE in the first program's window; the second must have ended.
handover_veko() {
    local d; d=$(fresh_run)
    check_window "$(quiet "$benchx" first-picture --area "$default_rect" --handover "$open_file" --idle-ms 1000 \
        -- "${runas[@]}" "$d/veko")"
}
openwith_veko >/dev/null || true; openwith_mpv >/dev/null || true # warm-up
for r in $(seq "$rounds"); do
    record openwith veko "$(openwith_veko)"
    record openwith mpv-x11 "$(openwith_mpv)"
    record handover veko "$(handover_veko)"
done

# ------------------------------------------ 5. history with a 1 MB Config.ini
log "history refresh"
for r in $(seq "$side_rounds"); do
    for which in small big; do
        d=$tmp/hist-$which; rm -rf "$d"; mkdir -m 777 "$d"; cp -r "$run_small/skin" "$d/"
        cp "$tmp/$which.ini" "$d/Config.ini"; chmod -R a+rwX "$d"
        record history "veko-$which-ini" "$(quiet "${runas[@]}" "$veko_bench" history --rundir "$d" --iterations 30)"
    done
done

# ---------------------------------------------------- 4. dropping 10,000 paths
log "drop of 10,000 paths"
for r in $(seq "$rounds"); do
    record drop veko "$(quiet "${runas[@]}" "$veko_bench" drop --rundir "$run_small" --count 10000)"
done
# Edits of a 10,000-row playlist: remove 1,000 selected rows, save, open, sort.
log "playlist edits on 10,000 rows"
for r in $(seq "$rounds"); do
    d=$tmp/listedit; rm -rf "$d"; mkdir -m 777 "$d"; cp -r "$run_small/skin" "$d/"; chmod -R a+rwX "$d"
    record listedit veko "$(quiet "${runas[@]}" "$veko_bench" listedit --rundir "$d" --count 10000)"
done

# ------------------------------------------------ 3. first frame and seeking
log "first frame and seeking"
timing_veko() { # file area [choose-ms [seeks]]
    local area_arg=(); [ "$2" != default ] && area_arg=(--area "$2")
    quiet "${runas[@]}" "$veko_bench" timing --rundir "$run_small" --file "$1" --seeks "${4-$seeks}" \
        --choose-ms "${3:-1000}" "${area_arg[@]}"
}
timing_mpv() { # file WxH
    local sock="$tmp/sockets/mpv-timing-$RANDOM.sock"
    quiet "$benchx" mpv-timing --ipc "$sock" --file "$1" --seeks "$seeks" -- "${runas[@]}" "${mpv_common[@]}" \
        --vo=x11 --idle=yes --force-window=yes --geometry="$2" --input-ipc-server="$sock"
}
for r in $(seq "$rounds"); do
    for combo in "720p30 1280x720" "1080p30 default"; do
        set -- $combo
        f="$media/h264-$1.mp4"
        record timing "veko-$1-$2" "$(timing_veko "$f" "$2")"
        record timing "mpv-x11-$1-$2" "$(timing_mpv "$f" "$(size_of "$2")")"
    done
    # The hurried user: the file chosen 300 ms after the window, while the
    # engine is still loading (first picture only).
    record timing "veko-720p30-1280x720-choose300" "$(timing_veko "$media/h264-720p30.mp4" 1280x720 300 "")"
done

# ------------------------------------------------------- 2. CPU while playing
log "CPU while playing (${cpu_ms} ms windows)"
# The row's name: the area asked for when the player's picture has its size,
# else the size it has ("default" stands for the program's default_area).
named_area() { # asked line
    local got; got=$(area_of "$2")
    if [ "$got" = "$(size_of "$1")" ]; then echo "$1"; else echo "got-${got:-unknown}"; fi
}
for r in $(seq "$rounds"); do
    for res in 720p30 1080p30; do
        f="$media/h264-$res.mp4"
        record cpu "decode-only-$res" "$(cpu_decode "$f")"
        for area in default 1280x720; do
            line=$(cpu_veko sw "$f" "$area" || true)
            record cpu "veko-sw-$res-$(named_area "$area" "$line")" "$line"
            line=$(cpu_mpv x11 "$f" "$(size_of "$area")" || true)
            record cpu "mpv-x11-$res-$(named_area "$area" "$line")" "$line"
            if [ "$r" -le "$side_rounds" ]; then
                line=$(cpu_veko gl "$f" "$area" || true)
                record cpu "veko-gl-$res-$(named_area "$area" "$line")" "$line"
                line=$(cpu_mpv gpu "$f" "$(size_of "$area")" --gpu-sw || true)
                record cpu "mpv-gpu-$res-$(named_area "$area" "$line")" "$line"
            fi
        done
        if [ "$r" -le "$side_rounds" ]; then
            line=$(cpu_vlc "$f" 1280x720 "$([ "$res" = 720p30 ] && echo 1280 || echo 1920)" || true)
            record cpu "vlc-$res-$(named_area 1280x720 "$line")" "$line"
        fi
    done
done
log "CPU while paused"
for r in $(seq "$side_rounds"); do
    record paused veko "$(quiet "$benchx" launch --wakeups --cpu-from-ms 4000 --cpu-ms "$cpu_ms" --wait-exit-ms 4000 -- \
        "${runas[@]}" "$veko_bench" play --rundir "$run_small" --file "$media/h264-720p30.mp4" --pause-after-ms 1000 \
        --seconds "$(awk -v s="$play_seconds" 'BEGIN { print s + 2 }')" | tr '\n' ' ')"
    record paused mpv-x11 "$(quiet "$benchx" launch --wakeups --cpu-from-ms 4000 --cpu-ms "$cpu_ms" -- "${runas[@]}" \
        "${mpv_common[@]}" --vo=x11 --pause --geometry="$default_area" "$media/h264-720p30.mp4")"
done
echo "load_after $(cut -d' ' -f1-3 /proc/loadavg)" >>"$raw"
log "load after measuring: $(cut -d' ' -f1-3 /proc/loadavg)"

# ------------------------------------------------------------------ summary
summary=$("$here/summarize.sh" "$raw")
echo "$summary"
[ -n "$out" ] && echo "$summary" >"$out"
exit 0
