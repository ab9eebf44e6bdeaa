#!/usr/bin/env bash
# End to end: the distribution installed without a window, in a home of its own, into folders whose names hold
# each character that launchers have to carry (a blank, %, a comma, ", ', \, $, letters beyond ASCII). GNOME's
# menu library must show the Kelvarn item exactly once, in its group (it loads launchers through GLib, which
# refuses some that the Desktop Entry rules allow); the item it shows is started the way the desktop starts it
# (gio launch), and Kelvarn's window must come up on a private X server from the installed program. Uninstall
# then leaves no menu file.
#
#   launcher_end_to_end.sh <distribution folder> [<installer>]
#
# The installer is the folder's own by default; a setup file that carries the folder installs the same.
set -euo pipefail
shopt -s nullglob
# shellcheck source=SCRIPTDIR/../../../scripts/lib/x-server.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/lib/x-server.sh"

dist=$1
installer=${2:-$dist/install}
reader="$(dirname "${BASH_SOURCE[0]}")/../../progman/tests/read_desktop_menu.py"
gnome_menu=/etc/xdg/menus/gnome-applications.menu
for tool in Xvfb xdotool gio desktop-file-validate; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -f "$gnome_menu" ] || { echo "skipped: $gnome_menu is missing (Debian package gnome-menus)"; exit 77; }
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
    echo "FAILED ($name): $*"
    [ -s "$work/launch.log" ] && sed 's/^/gio: /' "$work/launch.log"
    exit 1
}

private_desktop "$work"
export XDG_MENU_PREFIX=gnome-
mkdir -p "$XDG_CONFIG_DIRS/menus"
cp "$gnome_menu" "$XDG_CONFIG_DIRS/menus/"

from_hex() { printf '%b' "$(echo "$1" | sed 's/../\\x&/g')"; }

# The Kelvarn launchers GNOME's menu library shows, one per line: "<file in hex> <submenus>".
shown_launchers() {
    /usr/bin/python3 "$reader" gmenu "$XDG_CONFIG_DIRS/menus/gnome-applications.menu" |
        while read -r id _ file menus; do
            if [ "$(from_hex "$id")" = "install-quellor-kelvarn.desktop" ]; then echo "$file $(from_hex "$menus")"; fi
        done
}

# Waits up to 5 seconds for the process PID to end (or be left as a zombie for init to collect).
wait_gone() {
    for _ in $(seq 100); do
        [ -e "/proc/$1" ] || return 0
        [ "$(cut -d ' ' -f 3 "/proc/$1/stat" 2>/dev/null)" = Z ] && return 0
        sleep 0.05
    done
    return 1
}

start_xvfb "$work" || { echo "skipped: Xvfb did not start"; exit 77; }
export QT_QPA_PLATFORM=xcb

names=("My Games" "100% done" "100%=all" "Games, old" "say \"hi\"" "it's mine" "\$HOME" "f\u00fcr Gr\u00f6\u00dfe \u65e5\u672c")
for name in "${names[@]}"; do
    name=$(printf '%b' "$name")
    folder="$work/home/$name/kelvarn"
    "$installer" --silent --dir "$folder" >"$work/install.log" 2>&1 || fail "the install failed: $(cat "$work/install.log")"
    for each in "$XDG_DATA_HOME"/applications/*.desktop "$XDG_DATA_HOME"/install-applications/*.desktop; do
        # Its hints are suggestions: the one it gives, no registered main category, keeps the item out of
        # the category menus.
        desktop-file-validate --no-hints "$each" || fail "$each does not validate"
    done
    shown=$(shown_launchers)
    [ "$(echo "$shown" | grep -c .)" = 1 ] || fail "GNOME's menu does not show Kelvarn exactly once: $shown"
    [ "${shown#* }" = "Quellor" ] || fail "Kelvarn is not in its group: $shown"
    launcher=$(from_hex "${shown%% *}")

    (cd / && gio launch "$launcher") >"$work/launch.log" 2>&1 || fail "gio launch failed"
    wait_for_window 'Quellor Tutorial' || fail "Kelvarn's window did not appear"
    app_pid=$(xdotool getwindowpid "$wid" 2>/dev/null || true)
    [ -n "$app_pid" ] || fail "the window names no process"
    [ "$(readlink "/proc/$app_pid/exe")" = "$folder/kelvarn" ] || fail "the window is not the installed Kelvarn's"
    kill "$app_pid"
    wait_gone "$app_pid" || fail "Kelvarn did not end"
    app_pid=""

    "$folder/.install/install" --uninstall "$folder" --silent >"$work/install.log" 2>&1 ||
        fail "the uninstall failed: $(cat "$work/install.log")"
    left=$(find "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" -type f 2>/dev/null || true)
    [ -z "$left" ] || fail "menu files left after the uninstall: $left"
    echo "Kelvarn's window came up from the menu item in \"$folder\""
done
