#!/usr/bin/env bash
# ./build.sh run   installs what is missing, builds, starts the player from build/app/
# ./build.sh test  the same set-up, then every test through CTest
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev libqt6opengl6-dev libgl-dev libmpv-dev libsqlite3-dev
  qt6-image-formats-plugins qt6-translations-l10n
  fonts-noto-cjk libgl1-mesa-dri
  xvfb xauth openbox libxcb1-dev libxcb-shm0-dev libxcb-xtest0-dev
  dbus libxss-dev
  clang libclang-rt-14-dev
  ffmpeg
  desktop-file-utils appstream dpkg-dev file lintian
  clang-format
)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${CMAKE_EXTRA:-} >/dev/null
  cmake --build build -j"$(nproc)"
}

case "${1:-}" in
  run)
    install_missing
    build
    cd build/app && exec ./veko
    ;;
  test)
    install_missing
    build
    cd build && ctest --output-on-failure -j"$(nproc)" ${CTEST_ARGS:-}
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
