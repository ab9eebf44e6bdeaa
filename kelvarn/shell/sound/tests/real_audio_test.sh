#!/usr/bin/env bash
# Plays sounds through a real sound server and checks that they came out: a private PulseAudio server with a null
# sink, a recorder on the sink's monitor, and the levels of the recording.
#
#   real_audio_test.sh COMMAND [ARGS...]
#
# COMMAND plays sounds through the default sound server, prints "notify" for every end report it received, and
# exits 0 when it played them all. The test passes when COMMAND succeeded, at least one end report arrived and the
# recording's loudest stretch is well above silence. When no sound server can be started, it says why and exits
# with 77, which CTest reports as skipped.
set -uo pipefail

readonly SKIP=77
# The loudest 50 ms of the recording must reach this RMS level (dBFS). The game's sounds reach about -20; a
# silent recording has no level at all.
readonly MIN_RMS_PEAK_DB=-40
readonly SERVER_START_S=5
readonly PLAYER_TIMEOUT_S=60
# The server and the recorder end by themselves after this, should this script be killed before it stops them.
readonly HELPER_LIFETIME_S=$((SERVER_START_S + PLAYER_TIMEOUT_S + 30))

skip() {
    echo "SKIPPED: $*"
    exit "$SKIP"
}

fail() {
    echo "FAILED: $*"
    exit 1
}

[ $# -ge 1 ] || fail "usage: real_audio_test.sh COMMAND [ARGS...]"
for tool in pulseaudio pactl parecord sox; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done

work=$(mktemp -d)
server_pid=
recorder_pid=
player_pid=
cleanup() {
    [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null && wait "$player_pid" 2>/dev/null
    [ -n "$recorder_pid" ] && kill -INT "$recorder_pid" 2>/dev/null && wait "$recorder_pid" 2>/dev/null
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# A server of our own: its socket lives in a private runtime folder, and clients find it through PULSE_SERVER.
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
unset PULSE_SINK PULSE_SOURCE

# norewinds=1: otherwise the null sink runs with a latency of seconds and the recording comes out garbled.
timeout "$HELPER_LIFETIME_S" pulseaudio -n --daemonize=no --exit-idle-time=-1 --log-target=stderr \
    --load="module-native-protocol-unix auth-anonymous=1" \
    --load="module-null-sink sink_name=nullsink rate=48000 channels=2 norewinds=1" \
    2>"$work/server.log" &
server_pid=$!

ready=no
for _ in $(seq $((SERVER_START_S * 100))); do
    if pactl info >/dev/null 2>&1; then
        ready=yes
        break
    fi
    if ! kill -0 "$server_pid" 2>/dev/null; then
        wait "$server_pid" 2>/dev/null
        server_pid=
        skip "the sound server did not start: $(tail -n 3 "$work/server.log" | tr '\n' ' ')"
    fi
    sleep 0.01
done
[ "$ready" = yes ] || skip "the sound server did not answer within ${SERVER_START_S} s"

# A low latency for the recorder too, or the recording can come out silent. (timeout hands the stop signals on.)
timeout "$HELPER_LIFETIME_S" parecord --latency-msec=10 -d nullsink.monitor --file-format=wav "$work/rec.wav" 2>"$work/recorder.log" &
recorder_pid=$!
for _ in $(seq 200); do
    [ -n "$(pactl list short source-outputs 2>/dev/null)" ] && break
    sleep 0.01
done

# In the background, so that a stop signal reaches the trap at once rather than after the player.
SDL_AUDIODRIVER=pulseaudio timeout "$PLAYER_TIMEOUT_S" "$@" >"$work/player.log" 2>&1 &
player_pid=$!
wait "$player_pid"
status=$?
player_pid=
sleep 0.3 # the last sound's tail reaches the recording
kill -INT "$recorder_pid"
wait "$recorder_pid" 2>/dev/null
recorder_pid=

echo "--- player output"
cat "$work/player.log"
[ "$status" -eq 0 ] || fail "the player exited with status $status"
notifies=$(grep -c '^notify' "$work/player.log")
[ "$notifies" -ge 1 ] || fail "no end report arrived"

[ -s "$work/rec.wav" ] || fail "nothing was recorded: $(cat "$work/recorder.log")"
stats=$(sox "$work/rec.wav" -n stats 2>&1)
rms_peak=$(awk 'index($0, "RMS Pk dB") == 1 { print $NF }' <<<"$stats")
peak=$(awk 'index($0, "Pk lev dB") == 1 { print $NF }' <<<"$stats")
length=$(awk 'index($0, "Length s") == 1 { print $NF }' <<<"$stats")
echo "--- recording: ${length} s, peak ${peak} dBFS, loudest 50 ms ${rms_peak} dBFS RMS, ${notifies} end reports"
awk -v r="$rms_peak" -v m="$MIN_RMS_PEAK_DB" 'BEGIN { exit !(r != "-inf" && r + 0 >= m) }' ||
    fail "the recording is silent (loudest 50 ms ${rms_peak} dBFS, needed ${MIN_RMS_PEAK_DB})"
echo "PASSED"
