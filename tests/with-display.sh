#!/usr/bin/env bash
# Runs a command on a private X display with a window manager, as a desktop
# session would have, and stops both afterwards:
#   with-display.sh COMMAND [ARGUMENT...]
# The command sees DISPLAY, and a private XDG_RUNTIME_DIR.
set -uo pipefail

[ $# -gt 0 ] || { echo "usage: with-display.sh COMMAND [ARGUMENT...]" >&2; exit 2; }
for tool in Xvfb openbox xprop; do
    command -v "$tool" >/dev/null 2>&1 || { echo "with-display.sh: $tool is not installed (./setup.sh test installs it)" >&2; exit 2; }
done

workdir=$(mktemp -d)
xvfb_pid= wm_pid=
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb picks a free display itself and writes its number to the pipe.
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
number=
read -r -t 15 -u "$fd" number || true
exec {fd}>&-
if [ -z "$number" ]; then
    echo "with-display.sh: Xvfb did not start" >&2
    cat "$workdir/xvfb.log" >&2
    exit 2
fi
export DISPLAY=":$number"

openbox --sm-disable >"$workdir/openbox.log" 2>&1 &
wm_pid=$!
# The window manager is ready once it has announced itself on the root window.
for _ in $(seq 1 150); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    echo "with-display.sh: openbox did not start" >&2
    cat "$workdir/openbox.log" >&2
    exit 2
fi

mkdir -m 700 "$workdir/runtime"
export XDG_RUNTIME_DIR="$workdir/runtime"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
"$@"
