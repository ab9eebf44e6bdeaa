#!/usr/bin/env bash
# End to end: the setup file started without options shows the installer's form on a private X server. OK
# installs, Cancel ends it, and SIGTERM stops it; each way the folder the setup unpacked into is gone
# afterwards. A damaged setup file started so says why in a window of the desktop's message program.
#
#   setup_form_end_to_end.sh <setup file>
set -euo pipefail
# shellcheck source=SCRIPTDIR/../../../scripts/lib/x-server.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/lib/x-server.sh"

setup=$1
for tool in Xvfb xdotool xmessage; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=""
setup_pid=""
cleanup() {
    set +e
    if [ -n "$setup_pid" ]; then kill "$setup_pid" 2>/dev/null; wait "$setup_pid" 2>/dev/null; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail() {
    echo "FAILED: $*"
    exit 1
}

private_desktop "$work"

start_xvfb "$work" || { echo "skipped: Xvfb did not start"; exit 77; }
export QT_QPA_PLATFORM=xcb

# The first window named $1 that appears, within $2 seconds (ten by default).
window_named() {
    local wid=""
    for _ in $(seq $((${2:-10} * 20))); do
        wid=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
        [ -n "$wid" ] && break
        sleep 0.05
    done
    echo "$wid"
}

# Starts the setup and waits for its form; the unpacked folder must be there meanwhile.
start_form() {
    "$setup" >"$work/setup.log" 2>&1 &
    setup_pid=$!
    form=$(window_named '^Brixel$')
    [ -n "$form" ] || fail "the install form did not appear: $(cat "$work/setup.log")"
    compgen -G "$XDG_RUNTIME_DIR/install-setup-*" >/dev/null || fail "nothing was unpacked while the form is open"
}

# Waits for the setup to end and checks its exit status ($1) and that the unpacked folder is gone.
ended_with() {
    local status=0
    wait "$setup_pid" || status=$?
    setup_pid=""
    [ "$status" = "$1" ] || fail "$2: exit status $status, not $1: $(cat "$work/setup.log")"
    [ -z "$(ls -A "$XDG_RUNTIME_DIR")" ] || fail "$2: the unpacked folder is left: $(ls -A "$XDG_RUNTIME_DIR")"
    echo "$2: ended with $1, nothing left unpacked"
}

press() {
    xdotool windowfocus --sync "$1"
    xdotool key "$2"
}

start_form
press "$form" Escape
ended_with 0 "Cancel"
[ ! -e "$HOME/.local/share/kelvarn" ] || fail "Cancel installed something"

start_form
kill -TERM "$setup_pid"
ended_with 143 "SIGTERM while the form waits"

start_form
press "$form" Return
done_box=$(window_named '^Install$' 60) # the install flushes its files to disk first
[ -n "$done_box" ] || fail "no message after OK: $(cat "$work/setup.log")"
press "$done_box" Return
ended_with 0 "OK"
[ -x "$HOME/.local/share/kelvarn/kelvarn" ] || fail "OK did not install Kelvarn"

head -c "$(($(stat -c %s "$setup") - 1000))" "$setup" >"$work/damaged-setup" # cut short
chmod +x "$work/damaged-setup"
"$work/damaged-setup" </dev/null >"$work/setup.log" 2>&1 &
setup_pid=$!
box=$(window_named '^(xmessage|Error.*)$')
[ -n "$box" ] || fail "a damaged setup file showed no message: $(cat "$work/setup.log")"
press "$box" Return
ended_with 1 "a damaged setup file"
grep -q '^The setup file is damaged (' "$work/setup.log" || fail "no message on standard error: $(cat "$work/setup.log")"
