# shellcheck shell=bash
# An X server of the calling script's own, its windows and a desktop user's folders, for the scripts that run
# the window: sourced, not run.
#
#   start_xvfb FOLDER || <fail or skip>
#
# Starts Xvfb on a display number the server picks itself and reports into FOLDER/display (its output goes to
# FOLDER/xvfb.log), sets xvfb_pid for the caller's clean-up to stop it, and exports DISPLAY. Returns 1 when the
# server has not reported its display within 5 seconds; the caller decides whether that fails or skips, and its
# clean-up stops the server either way. The tests that call it hold CTest's resource lock x_server, so that they
# run one at a time: a server that is shutting down can remove the socket of a newer one that took over its
# display number. The server does not reset when its last client leaves, so that the next program started finds
# it ready.
start_xvfb() {
    local folder=$1 number
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$folder/display" >"$folder/xvfb.log" 2>&1 &
    # shellcheck disable=SC2034 # the caller's clean-up reads it
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$folder/display" ] && break; sleep 0.05; done
    [ -s "$folder/display" ] || return 1
    number=$(cat "$folder/display")
    export DISPLAY=":$number"
}

# private_desktop FOLDER: the home, XDG folders and runtime folder of a desktop user of the caller's own, all
# below FOLDER, exported and made (the runtime folder of mode 0700, as a session's is); sounds go nowhere.
private_desktop() {
    local folder=$1
    export HOME="$folder/home" XDG_DATA_HOME="$folder/home/data" XDG_CONFIG_HOME="$folder/home/config"
    export XDG_DATA_DIRS="$folder/system-data" XDG_CONFIG_DIRS="$folder/system-config"
    export XDG_RUNTIME_DIR="$folder/runtime" SDL_AUDIODRIVER=dummy
    mkdir -p "$HOME" "$XDG_DATA_DIRS" "$XDG_CONFIG_DIRS" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}

# wait_for_window NAME [PID]: waits up to 10 seconds for a window whose name matches NAME and puts its id into
# wid. Returns 1 when none appears, or as soon as the process PID, when given, has ended.
wait_for_window() {
    local name=$1 pid=${2:-}
    wid=""
    for _ in $(seq 200); do
        wid=$(xdotool search --name "$name" 2>/dev/null | head -n 1 || true)
        [ -n "$wid" ] && return 0
        if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then return 1; fi
        sleep 0.05
    done
    return 1
}
