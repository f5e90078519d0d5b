#!/usr/bin/env bash
# Sets up a Debian 12 machine for the engine viewer, builds it, and then
# starts it or runs the test suite.
#
#   ./setup.sh run        install what is missing, build, start the viewer
#   ./setup.sh test       install what is missing, build, run the whole test suite headless
#   ./setup.sh sanitize   the same test suite, built with ASan and UBSan
#
# Installing needs root, or sudo; only missing packages are installed.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mode=${1:-}

build_packages=(g++ cmake ninja-build qt6-base-dev qt6-qpa-plugins libturbojpeg0-dev libx11-dev libxcb1-dev)
test_packages=(xvfb xauth openbox xdotool x11-utils wmctrl imagemagick weston qt6-wayland)

die() { echo "setup.sh: $*" >&2; exit 1; }

install_missing() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "setup.sh: installing ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null 2>&1 ||
            die "missing packages (${missing[*]}); run as root or install sudo"
        sudo=(sudo)
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

# A desktop install leaves the font caches built; a minimal one may not, and
# then the first program to start on a display (the window manager, the
# viewer) spends seconds building them. Quick when they are up to date; as a
# user without root it builds that user's own caches.
build_font_caches() {
    command -v fc-cache >/dev/null 2>&1 || return 0
    fc-cache || echo "setup.sh: fc-cache failed; the first start may be slow" >&2
}

build() { # build-dir, extra cmake arguments
    local dir=$1; shift
    cmake -S "$here" -B "$dir" -G Ninja "$@"
    cmake --build "$dir" --parallel
}

case "$mode" in
run)
    install_missing "${build_packages[@]}"
    build_font_caches
    build "$here/build"
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        die "no display to open the window on; start one first, for example:
    Xvfb :1 -screen 0 1280x1024x24 & sleep 1; DISPLAY=:1 openbox & DISPLAY=:1 ./setup.sh run"
    fi
    exec "$here/build/viewer/engine-viewer"
    ;;
test|sanitize)
    install_missing "${build_packages[@]}" "${test_packages[@]}"
    build_font_caches
    if [ "$mode" = test ]; then
        dir=$here/build
        flags=()
    else
        dir=$here/build-sanitize
        flags=(-DENGINE_VIEWER_SANITIZE=ON)
    fi
    [ -n "${CI:-}" ] && flags+=(-DENGINE_VIEWER_WERROR=ON)
    build "$dir" "${flags[@]}"
    cd "$dir"
    exec ctest --output-on-failure --timeout 600 -j "$(nproc)"
    ;;
*)
    die "usage: ./setup.sh run | test | sanitize"
    ;;
esac
