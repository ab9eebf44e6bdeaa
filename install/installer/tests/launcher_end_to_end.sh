#!/usr/bin/env bash
# End to end: the distribution installed without a window into a folder with a blank, in a home of its own;
# the menu item it made is started the way the desktop starts it (gio launch), and Kelvarn's window must come
# up on a private X server.
#
#   launcher_end_to_end.sh <distribution folder> [<installer>]
#
# The installer is the folder's own by default; a setup file that carries the folder installs the same.
set -euo pipefail
# shellcheck source=SCRIPTDIR/../../../scripts/lib/x-server.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/lib/x-server.sh"

dist=$1
installer=${2:-$dist/install}
for tool in Xvfb xdotool gio desktop-file-validate; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x "$dist/kelvarn" ] || { echo "skipped: Kelvarn is not part of this build"; exit 77; }

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
    set +e
    if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail() {
    echo "FAILED: $*"
    [ -s "$work/launch.log" ] && sed 's/^/gio: /' "$work/launch.log"
    exit 1
}

private_desktop "$work"

folder="$work/home/My Games/kelvarn"
"$installer" --silent --dir "$folder" >"$work/install.log" 2>&1 || fail "the install failed: $(cat "$work/install.log")"
# Two launchers: Kelvarn's and the one that uninstalls it.
launchers=$(ls "$XDG_DATA_HOME"/applications/*.desktop)
[ "$(echo "$launchers" | wc -l)" = 2 ] || fail "not exactly two launchers: $launchers"
for each in $launchers; do desktop-file-validate "$each" || fail "$each does not validate"; done
launcher=$(echo "$launchers" | grep -v -- '-uninstall-') || fail "no launcher of Kelvarn itself: $launchers"

start_xvfb "$work" || { echo "skipped: Xvfb did not start"; exit 77; }
export QT_QPA_PLATFORM=xcb

(cd / && gio launch "$launcher") >"$work/launch.log" 2>&1 || fail "gio launch failed"
wid=""
for _ in $(seq 200); do
    wid=$(xdotool search --name 'Quellor Tutorial' 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ] && break
    sleep 0.05
done
[ -n "$wid" ] || fail "Kelvarn's window did not appear"
app_pid=$(xdotool getwindowpid "$wid" 2>/dev/null || true)
[ -n "$app_pid" ] || fail "the window names no process"
[ "$(readlink "/proc/$app_pid/exe")" = "$folder/kelvarn" ] || fail "the window is not the installed Kelvarn's"
echo "Kelvarn's window came up from the menu item in \"$folder\""
