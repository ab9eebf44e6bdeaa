#!/usr/bin/env bash
# The system install: `cmake --install` into a staging folder (DESTDIR), then the installed programs run from
# there. The installed kelvarn must show lesson 0 exactly as the build tree's kelvarn does, from its data under
# share/kelvarn; without that data it must show the box that names the folders searched and keep running. The
# installed kelvarn-replay must finish every installed lesson with its solution, and a desktop menu must list the
# installed item under Games, with its icon. The item names the program by its path under the prefix, not the
# staging folder; installed into a prefix whose path needs quoting, it starts Kelvarn through GLib without the
# games folder on PATH, as a desktop's menu does.
#
#   installed_kelvarn.sh <build folder> <kelvarn in the build tree> <solutions file> <replay check script>
#                        <app id> <games folder under the prefix> <data folder of the configured prefix>
set -euo pipefail

build=$1
reference=$2
solutions=$3
replay_check=$4
app_id=$5
games_dir=$6
configured_data=$7
menu_file=/etc/xdg/menus/gnome-applications.menu
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/../../scripts/lib/x-server.sh
source "$here/../../scripts/lib/x-server.sh"

for tool in Xvfb xdotool import compare gio; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -f "$menu_file" ] || { echo "skipped: no $menu_file (gnome-menus)"; exit 77; }
/usr/bin/python3 -c 'import xdg.Menu' 2>/dev/null || { echo "skipped: python3-xdg is not installed"; exit 77; }

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
# Ends the program app_pid, also one that a launcher started rather than this script, and waits for its end
# (a zombie has ended: whoever inherited it may never collect it).
stop_app() {
    if [ -n "$app_pid" ]; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
        while kill -0 "$app_pid" 2>/dev/null && ! grep -q '^State:.*zombie' "/proc/$app_pid/status" 2>/dev/null; do
            sleep 0.05
        done
        app_pid=""
    fi
}
cleanup() {
    set +e
    stop_app
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail() {
    echo "FAILED: $*"
    [ -s "$work/app.log" ] && sed 's/^/program: /' "$work/app.log"
    [ -s "$work/xvfb.log" ] && sed 's/^/Xvfb: /' "$work/xvfb.log"
    exit 1
}

# --- the install into a staging folder ---
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install failed"; }
[ "$(ls "$stage")" = usr ] || fail "the install wrote outside the prefix: $(ls "$stage")"
usr=$stage/usr
expected=(
    "$games_dir/kelvarn" "$games_dir/kelvarn-replay"
    share/kelvarn/tutor/tutor.0 share/kelvarn/tutor/tuttxt.0 share/kelvarn/sound/dig.wav
    "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml"
    share/man/man6/kelvarn.6 share/man/man6/kelvarn-replay.6)
for size in 16 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x$size/apps/$app_id.png"); done
for file in "${expected[@]}"; do
    [ -f "$usr/$file" ] || fail "not installed: $file"
done
desktop_file=$usr/share/applications/$app_id.desktop
for key in TryExec Exec; do
    grep -qx "$key=/usr/$games_dir/kelvarn" "$desktop_file" || fail "the menu item's $key= is not /usr/$games_dir/kelvarn"
done
[ -x "$usr/$games_dir/kelvarn" ] && [ -x "$usr/$games_dir/kelvarn-replay" ] || fail "the programs are not executable"
[ ! -e "$usr/$games_dir/tutor" ] || fail "lessons installed beside the program"
lessons=$(cd "$(dirname "$reference")/tutor" && ls tut* | sort)
[ "$(cd "$usr/share/kelvarn/tutor" && ls | sort)" = "$lessons" ] || fail "the installed lessons differ from the build's"
echo "installed: ${#expected[@]} files checked under $stage"

# --- every installed lesson is finished by its solution through the installed runner ---
for board in "$usr"/share/kelvarn/tutor/tutor.*; do
    lesson=${board##*.}
    cmake -DREPLAY="$usr/$games_dir/kelvarn-replay" -DTUTOR_DIR="$usr/share/kelvarn/tutor" \
        -DSOLUTIONS="$solutions" -DLESSON="$lesson" -DEXPECTED="$(dirname "$replay_check")/tutor.$lesson.replay" \
        -DACTUAL="$work/tutor.$lesson.replay" -P "$replay_check" || fail "lesson $lesson"
done
echo "the installed kelvarn-replay finished every installed lesson with the expected report"

# --- the desktop menu, read the way GNOME's menu reads it, with the staged share folder first ---
LC_ALL=C XDG_DATA_DIRS=$usr/share:/usr/share XDG_CONFIG_DIRS=/etc/xdg XDG_DATA_HOME=$work/none \
    XDG_CONFIG_HOME=$work/none /usr/bin/python3 "$here/menu_check.py" "$menu_file" "$app_id" ||
    fail "the menu does not show Kelvarn"

# --- the installed window under a private X server ---
start_xvfb "$work" || fail "Xvfb did not start"
export QT_QPA_PLATFORM=xcb

# Starts a program from / and waits for a window named $2; its id goes to $wid.
start() {
    (cd / && exec "$1") >"$work/app.log" 2>&1 &
    app_pid=$!
    wait_for_window "$2" "$app_pid" || fail "no window '$2' from $1"
    sleep 0.5 # the first paint
}
# The window's picture: the screen's top-left, where the window stands, as large as the window.
shot() {
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    import -window root -crop "${WIDTH}x${HEIGHT}+0+0" +repage "$work/$1.png"
}

start "$reference" 'Quellor Tutorial'
shot reference
stop_app
start "$usr/$games_dir/kelvarn" 'Quellor Tutorial'
shot installed
stop_app
difference=$(compare -metric AE "$work/reference.png" "$work/installed.png" null: 2>&1 || true)
[ "$difference" = 0 ] || fail "the installed window differs from the build tree's lesson 0 in $difference pixels"
echo "the installed kelvarn shows lesson 0 from share/kelvarn"

# --- the menu item of an install into a prefix whose path needs quoting, started as a desktop's menu does ---
prefix="$work/a prefix \$HOME \"quoted\""
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install --prefix '$prefix' failed"; }
(cd / && PATH=/usr/bin:/bin exec gio launch "$prefix/share/applications/$app_id.desktop") >"$work/app.log" 2>&1 ||
    fail "gio launch refused the menu item of $prefix"
wait_for_window 'Quellor Tutorial' || fail "the menu item of $prefix opened no window"
app_pid=$(xdotool getwindowpid "$wid")
started=$(readlink "/proc/$app_pid/exe")
stop_app
[ "$started" = "$prefix/$games_dir/kelvarn" ] || fail "the menu item of $prefix started $started"
echo "the menu item started $prefix/$games_dir/kelvarn through GLib, the games folder not on PATH"

# Without its data the program reports the folders it searched and keeps running; it would find the data of
# the prefix it was built for, if that prefix had them.
if [ -d "$configured_data/tutor" ]; then
    echo "not checked without its lessons: $configured_data holds lessons"
    exit 0
fi
rm -r "$usr/share/kelvarn/tutor"
start "$usr/$games_dir/kelvarn" '^Kelvarn$'
sleep 0.5
kill -0 "$app_pid" 2>/dev/null || fail "kelvarn ended with its data missing"
stop_app
echo "without its lessons the installed kelvarn shows the error box and keeps running"
