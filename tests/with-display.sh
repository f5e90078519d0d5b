#!/usr/bin/env bash
# Runs a command on a private X display with a window manager, as a desktop
# session would have, and stops both afterwards:
#   with-display.sh [--no-window-manager | --openbox-config FILE] COMMAND [ARGUMENT...]
# The command sees DISPLAY, and a private XDG_RUNTIME_DIR. The display is
# handed over only once its window manager really manages new windows.
set -uo pipefail

usage="usage: with-display.sh [--no-window-manager | --openbox-config FILE] COMMAND [ARGUMENT...]"
window_manager=openbox
openbox_options=()
case "${1:-}" in
--no-window-manager) window_manager=; shift ;;
--openbox-config) [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }; openbox_options=(--config-file "$2"); shift 2 ;;
esac
[ $# -gt 0 ] || { echo "$usage" >&2; exit 2; }
for tool in Xvfb openbox xprop xwininfo xev; do
    command -v "$tool" >/dev/null 2>&1 || { echo "with-display.sh: $tool is not installed (./setup.sh test installs it)" >&2; exit 2; }
done

workdir=$(mktemp -d)
xvfb_pid= wm_pid= probe_pid=
cleanup() {
    [ -n "$probe_pid" ] && kill "$probe_pid" 2>/dev/null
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
read -r -t 30 -u "$fd" number || true
exec {fd}>&-
if [ -z "$number" ]; then
    echo "with-display.sh: Xvfb did not start within 30 s" >&2
    cat "$workdir/xvfb.log" >&2
    exit 2
fi
export DISPLAY=":$number"

# True once the window manager has taken the probe window into its client
# list and mapped it.
probe_is_managed() {
    local id
    id=$(sed -n 's/^Outer window is \(0x[0-9a-fA-F]*\).*/\1/p' "$workdir/probe.log")
    [ -n "$id" ] &&
        xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -qiw -- "$id" &&
        xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable'
}

# Announcing itself is not enough: on its first start on a new machine the
# manager may spend seconds building font caches, and a window mapped then is
# never managed. So a small probe window is mapped, and mapped anew now and
# then, until the manager manages it.
wait_until_managing() {
    local deadline=$((SECONDS + 90)) attempt_end
    while [ $SECONDS -lt $deadline ]; do
        xev -event structure -name with-display-probe -geometry 8x8+0+0 >"$workdir/probe.log" 2>&1 &
        probe_pid=$!
        attempt_end=$((SECONDS + 5))
        while [ $SECONDS -lt $attempt_end ]; do
            if probe_is_managed; then
                kill "$probe_pid" 2>/dev/null
                wait "$probe_pid" 2>/dev/null
                probe_pid=
                return 0
            fi
            kill -0 "$wm_pid" 2>/dev/null || return 1
            sleep 0.05
        done
        kill "$probe_pid" 2>/dev/null
        wait "$probe_pid" 2>/dev/null
        probe_pid=
    done
    return 1
}

if [ -n "$window_manager" ]; then
    openbox --sm-disable "${openbox_options[@]}" >"$workdir/openbox.log" 2>&1 &
    wm_pid=$!
    if ! wait_until_managing; then
        echo "with-display.sh: openbox did not manage a new window within 90 s" >&2
        cat "$workdir/openbox.log" >&2
        exit 2
    fi
fi

mkdir -m 700 "$workdir/runtime"
export XDG_RUNTIME_DIR="$workdir/runtime"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
"$@"
