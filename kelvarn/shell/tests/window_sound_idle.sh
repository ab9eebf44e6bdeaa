#!/usr/bin/env bash
# End to end: the real program under a private X server, with SDL's dummy audio driver standing in for a sound
# device. Before the first key neither the sound libraries nor an audio thread are there; a key press that
# digs loads them and opens the device; with no further input the device closes by itself after its idle
# time (10 s), and its audio thread goes.
#
#   window_sound_idle.sh <kelvarn program> <sound folder>
set -euo pipefail
# shellcheck source=SCRIPTDIR/../../../scripts/lib/x-server.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/lib/x-server.sh"

program=$1
sounds=$2
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

# How long each awaited change may take: the device's idle time is 10 s.
readonly OPEN_WAIT_S=10
readonly CLOSE_WAIT_S=25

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

# The player stands right of a dirt cell: 'h' digs, which asks for sound/dig.wav.
mkdir -p "$work/game/tutor" "$work/game/sound"
cp "$program" "$work/game/kelvarn"
cp "$sounds"/*.wav "$work/game/sound/"
{
    for _ in 1 2 3 4; do printf '\r\n'; done
    printf '    :@\r\n'
    for _ in 1 2 3 4 5; do printf '\r\n'; done
    printf '0\r\n'
} >"$work/game/tutor/tutor.0"
printf 'Dig.\r\n' >"$work/game/tutor/tuttxt.0"

start_xvfb "$work" || fail "Xvfb did not start"
# A settings folder of its own: the run starts as a first run, with Sound on, and remembers nothing elsewhere.
export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/config"

"$work/game/kelvarn" >"$work/app.log" 2>&1 &
app_pid=$!
wid=""
for _ in $(seq 200); do
    wid=$(xdotool search --name 'Quellor Tutorial' 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ] && break
    sleep 0.05
done
[ -n "$wid" ] || fail "the window did not appear"
xdotool windowfocus --sync "$wid"

sound_library_loaded() { grep -q 'libSDL2' "/proc/$app_pid/maps"; }
audio_thread_running() { cat /proc/"$app_pid"/task/*/comm 2>/dev/null | grep -q '^SDLAudio'; }
# Waits up to $1 seconds for the command that follows to succeed.
await() {
    local limit=$1
    shift
    local deadline=$((SECONDS + limit))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        kill -0 "$app_pid" 2>/dev/null || fail "the program ended"
        sleep 0.05
    done
}

! sound_library_loaded || fail "the sound library was loaded before any sound"
! audio_thread_running || fail "an audio thread runs before any sound"

xdotool key h
await "$OPEN_WAIT_S" audio_thread_running || fail "digging opened no audio device"
sound_library_loaded || fail "the audio device runs without the sound library"
echo "the first sound loaded the sound library and opened the device"

await "$CLOSE_WAIT_S" eval '! audio_thread_running' || fail "the audio device stayed open with no sound to play"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended"
echo "PASSED: with no input the audio device closed again"
