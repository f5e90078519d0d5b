#!/usr/bin/env bash
# Runs a command as a client of a private, headless Wayland compositor
# (weston), and stops it afterwards:
#   with-weston.sh COMMAND [ARGUMENT...]
# The command sees WAYLAND_DISPLAY, QT_QPA_PLATFORM=wayland and a private
# XDG_RUNTIME_DIR, and no DISPLAY.
set -uo pipefail

[ $# -gt 0 ] || { echo "usage: with-weston.sh COMMAND [ARGUMENT...]" >&2; exit 2; }
command -v weston >/dev/null 2>&1 || { echo "with-weston.sh: weston is not installed (./setup.sh test installs it)" >&2; exit 2; }

workdir=$(mktemp -d)
weston_pid=
cleanup() {
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -m 700 "$workdir/runtime"
export XDG_RUNTIME_DIR="$workdir/runtime"
unset DISPLAY
weston --backend=headless-backend.so --socket=wayland-test --width=1280 --height=1024 --idle-time=0 \
    >"$workdir/weston.log" 2>&1 &
weston_pid=$!
# Clients may connect once the socket is there.
for _ in $(seq 1 300); do
    [ -S "$XDG_RUNTIME_DIR/wayland-test" ] && break
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.05
done
if [ ! -S "$XDG_RUNTIME_DIR/wayland-test" ]; then
    echo "with-weston.sh: weston did not start within 15 s" >&2
    cat "$workdir/weston.log" >&2
    exit 2
fi

export WAYLAND_DISPLAY=wayland-test QT_QPA_PLATFORM=wayland
"$@"
