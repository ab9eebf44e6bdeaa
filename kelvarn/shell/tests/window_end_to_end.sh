#!/usr/bin/env bash
# End to end: the real program, copied to a folder of its own with a small lesson, runs under a private X server;
# real key presses move the player, and a screenshot must show the player's picture two cells right and one down.
# A further step taken back with Ctrl+Z leaves the window exactly as it was; F1 shows the legend; Ctrl+Q quits.
#
#   window_end_to_end.sh <kelvarn program>
set -euo pipefail
# shellcheck source=SCRIPTDIR/../../../scripts/lib/x-server.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/lib/x-server.sh"

program=$1
for tool in Xvfb xdotool import convert compare; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
    set +e
    if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail() {
    echo "FAILED: $*"
    [ -s "$work/app.log" ] && sed 's/^/program: /' "$work/app.log"
    exit 1
}

# The program reads its lessons beside itself, whatever the current folder. No sound is asked for on this walk.
mkdir -p "$work/game/tutor" "$work/game/sound"
cp "$program" "$work/game/kelvarn"
{
    printf '##############################\r\n'
    printf '#                            #\r\n'
    for _ in 1 2; do printf '#        ::::                #\r\n'; done
    printf '#   @                        #\r\n'
    for _ in 1 2 3 4; do printf '#                            #\r\n'; done
    printf '##############################\r\n0\r\n'
} >"$work/game/tutor/tutor.0"
printf 'Walk with the arrow keys or h, j, k and l.\r\n' >"$work/game/tutor/tuttxt.0"

# A display of our own: the server picks a free number and reports it.
start_xvfb "$work" || fail "Xvfb did not start"
# A settings folder of its own: the run starts as a first run and remembers nothing elsewhere.
export QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config"

(cd / && exec "$work/game/kelvarn") >"$work/app.log" 2>&1 &
app_pid=$!
wid=""
for _ in $(seq 200); do
    wid=$(xdotool search --name 'Quellor Tutorial' 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ] && break
    sleep 0.05
done
[ -n "$wid" ] || fail "the window did not appear"
sleep 0.5 # the first paint
xdotool windowfocus --sync "$wid"

# The window stands at the top-left corner; its client area, below the menu bar, is 404 pixels high.
eval "$(xdotool getwindowgeometry --shell "$wid")"
client_top=$((HEIGHT - 404))
# Cell (X, Y) has its top-left corner at (16 X + 14, 20 Y + 160) of the client area.
cell() { convert "$1" -crop "16x20+$((16 * $2 + 14))+$((client_top + 20 * $3 + 160))" +repage "$work/$4.png"; }
same() { [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 || true)" = 0 ]; }

import -window "$wid" "$work/before.png"
cell "$work/before.png" 5 5 player
cell "$work/before.png" 7 6 empty
! same player empty || fail "cell (5, 5) does not show the player before the move"

# The player starts at cell (5, 5) and walks to (7, 6).
xdotool key --delay 50 l l j
for _ in $(seq 50); do
    sleep 0.1
    import -window "$wid" "$work/after.png"
    cell "$work/after.png" 7 6 arrived
    same arrived player && break
done
same arrived player || fail "the player's picture did not arrive at cell (7, 6)"
cell "$work/after.png" 5 5 left
same left empty || fail "cell (5, 5) does not show an empty cell after the move"
echo "the player moved from cell (5, 5) to (7, 6) on screen"

# One more step, then Ctrl+Z: the whole window looks exactly as before the step.
shot() { import -window "$wid" "$work/$1.png"; }
differs() { [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 || true)" != 0 ]; }
shot before-step
xdotool key l
for _ in $(seq 50); do sleep 0.1; shot stepped; differs stepped before-step && break; done
differs stepped before-step || fail "the step did not show"
xdotool key ctrl+z
for _ in $(seq 50); do sleep 0.1; shot undone; differs undone before-step || break; done
differs undone before-step && fail "after Ctrl+Z the window differs from the one before the step"
echo "Ctrl+Z took the step back: the window is the same as before it"

# F1 opens the legend; Ctrl+Q in the main window ends the program.
xdotool key F1
legend=""
for _ in $(seq 50); do
    legend=$(xdotool search --onlyvisible --name 'Quellor Legend' 2>/dev/null | head -n 1 || true)
    [ -n "$legend" ] && break
    sleep 0.1
done
[ -n "$legend" ] || fail "F1 did not open the legend"
xdotool windowfocus --sync "$wid"
xdotool key ctrl+q
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "Ctrl+Q did not end the program"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" = 0 ] || fail "the program ended with status $status after Ctrl+Q"
echo "F1 showed the legend, and Ctrl+Q ended the program"
