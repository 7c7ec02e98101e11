#!/usr/bin/env bash
# Turns the raw lines of bench/run.sh ("group config key=value ...") into
# Markdown: median, min and max of every figure, and the ratios the targets
# are stated in (medians over medians).
set -euo pipefail
raw=$1

stats=$(awk '
    $1 == "load_before" || $1 == "load_after" || $1 == "renderer" || $1 == "layout" { next }
    {
        for (i = 3; i <= NF; i++) {
            split($i, kv, "=")
            if (kv[2] !~ /^-?[0-9.]+$/) continue
            id = $1 "|" $2 "|" kv[1]
            n[id]++
            v[id, n[id]] = kv[2] + 0
            if (!(id in seen)) { seen[id] = 1; order[++ids] = id }
        }
    }
    END {
        for (k = 1; k <= ids; k++) {
            id = order[k]; m = n[id]
            for (i = 1; i <= m; i++) a[i] = v[id, i]
            for (i = 2; i <= m; i++) { x = a[i]; j = i - 1; while (j > 0 && a[j] > x) { a[j + 1] = a[j]; j-- } a[j + 1] = x }
            med = (m % 2) ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
            print id, med, a[1], a[m], m
        }
    }' "$raw")

median() { echo "$stats" | awk -v id="$1" '$1 == id { print $2 }'; }

echo "OpenGL renderer: $(sed -n 's/^renderer //p' "$raw")"
echo
echo "Load average (1, 5, 15 min) before: $(sed -n 's/^load_before //p' "$raw"); after: $(sed -n 's/^load_after //p' "$raw")"
echo
echo "| group | configuration | figure | median | min | max | n |"
echo "|---|---|---|---:|---:|---:|---:|"
echo "$stats" | awk '{
    split($1, p, "|")
    fmt = "%.1f"
    if (p[3] ~ /^(dropped|decoder_dropped|state|pings|rows|hwm_kb|rss_kb)$/) fmt = "%d"
    if (p[1] == "history") fmt = "%.3f"
    printf "| %s | %s | %s | " fmt " | " fmt " | " fmt " | %d |\n", p[1], p[2], p[3], $2, $3, $4, $5
}'

echo
# The picture area each player had in the CPU rows: a row is named after the
# size asked for only when the player's picture had that size ("got-WxH"
# otherwise, and it is then left out of that size's ratios).
echo "| group | configuration | picture areas seen |"
echo "|---|---|---|"
awk '$1 == "cpu" || $1 == "paused" {
        for (i = 3; i <= NF; i++) {
            if ($i !~ /^vo_area=/) continue
            id = $1 " | " $2; a = substr($i, 9)
            if (!(id in list)) { name[++n] = id; list[id] = a } else if (index(", " list[id] ",", ", " a ",") == 0) list[id] = list[id] ", " a
        }
    }
    END { for (k = 1; k <= n; k++) printf "| %s | %s |\n", name[k], list[name[k]] }' "$raw"
echo "Program layout: $(sed -n 's/^layout veko //p' "$raw")"
echo
# What ran while paused: a player that keeps waking shows its threads here.
echo "Threads that ran in the paused windows (name:runs):"
echo
awk '$1 == "paused" { for (i = 3; i <= NF; i++) if ($i ~ /^threads=/) printf "- %s: %s\n", $2, substr($i, 9) }' "$raw"

echo
echo "| ratio (medians) | value | target |"
echo "|---|---:|---|"
ratio() { # label numerator-id denominator-id target-text
    local a b
    a=$(median "$2"); b=$(median "$3")
    if [ -n "$a" ] && [ -n "$b" ]; then
        awk -v l="$1" -v a="$a" -v b="$b" -v t="$4" 'BEGIN { if (b > 0) printf "| %s | %.2f | %s |\n", l, a / b, t }'
    fi
}
ratio "start-up: program / VLC" "startup|veko|map_ms" "startup|vlc|map_ms" "≤ 1.00"
ratio "start-up: program / mpv" "startup|veko|map_ms" "startup|mpv-x11|map_ms" "(reference)"
ratio "idle peak RSS: program / VLC" "startup|veko|hwm_kb" "startup|vlc|hwm_kb" "≤ 0.90"
ratio "idle peak RSS: program / mpv" "startup|veko|hwm_kb" "startup|mpv-x11|hwm_kb" "(reference)"
ratio "open with, to the first picture: program / mpv" "openwith|veko|first_picture_ms" "openwith|mpv-x11|first_picture_ms" "(reference)"
ratio "hand-over to the first picture / open with (program)" "handover|veko|handover_ms" "openwith|veko|first_picture_ms" "(reference)"
ratio "start-up: 1 MB Config.ini / small" "startup|veko-1MB-ini|map_ms" "startup|veko|map_ms" "≈ 1.00"
ratio "history refresh: 1 MB Config.ini / small" "history|veko-big-ini|refresh_median_ms" "history|veko-small-ini|refresh_median_ms" "≈ 1.00 (ms, see table)"
for res in 720p30 1080p30; do
    for area in default 1280x720; do
        ratio "CPU $res $area: program (sw) / mpv x11" "cpu|veko-sw-$res-$area|cpu_pct" "cpu|mpv-x11-$res-$area|cpu_pct" "≤ 1.00"
        ratio "CPU $res $area: program (sw) / decode only" "cpu|veko-sw-$res-$area|cpu_pct" "cpu|decode-only-$res|cpu_pct" "≤ 1.50"
        ratio "CPU $res $area: program (gl) / program (sw)" "cpu|veko-gl-$res-$area|cpu_pct" "cpu|veko-sw-$res-$area|cpu_pct" "> 1: sw is right"
        ratio "CPU $res $area: mpv gpu / mpv x11" "cpu|mpv-gpu-$res-$area|cpu_pct" "cpu|mpv-x11-$res-$area|cpu_pct" "(reference)"
    done
    ratio "CPU $res 1280x720: VLC / mpv x11" "cpu|vlc-$res-1280x720|cpu_pct" "cpu|mpv-x11-$res-1280x720|cpu_pct" "(reference)"
done
for combo in 720p30-1280x720 1080p30-default; do
    ratio "first frame $combo: program / mpv" "timing|veko-$combo|first_frame_ms" "timing|mpv-x11-$combo|first_frame_ms" "≤ 1.10"
    ratio "seek $combo: program / mpv" "timing|veko-$combo|seek_ms" "timing|mpv-x11-$combo|seek_ms" "≤ 1.10"
done
ratio "first frame 720p30-1280x720, chosen 300 ms after the window: program / mpv" \
    "timing|veko-720p30-1280x720-choose300|first_frame_ms" "timing|mpv-x11-720p30-1280x720|first_frame_ms" "≤ 1.10"
