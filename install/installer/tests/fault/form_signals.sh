#!/usr/bin/env bash
# The install form stopped by a signal: for each of SIGHUP, SIGINT, SIGQUIT and SIGTERM, the program (on a
# private X server) is started, OK pressed with Enter, and the signal sent once the copy of a large file has
# begun. The install must be undone (the folder gone, no hidden file left anywhere, the menu as it was) and the
# program end with 128 and the signal's number. Prints one line per signal.
#
#   form_signals.sh <install program> <its form library>
set -euo pipefail
# shellcheck source=SCRIPTDIR/../../../../scripts/lib/x-server.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../../../scripts/lib/x-server.sh"

program=$1
form_library=$2
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=""
form_pid=""
cleanup() {
    set +e
    if [ -n "$form_pid" ]; then kill -KILL "$form_pid" 2>/dev/null; wait "$form_pid" 2>/dev/null; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail() {
    echo "FAILED: $*"
    exit 1
}

export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
export XDG_DATA_DIRS="$work/system-data" XDG_CONFIG_DIRS="$work/system-config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_DATA_DIRS" "$XDG_CONFIG_DIRS" "$XDG_RUNTIME_DIR" "$work/src" "$XDG_DATA_HOME/applications"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[Desktop Entry]\nType=Application\nName=Other\n' >"$XDG_DATA_HOME/applications/other.desktop"
cp "$program" "$work/src/install"
cp "$form_library" "$work/src/"
head -c $((256 << 20)) /dev/zero >"$work/src/large.dat"
printf '#!/bin/sh\n' >"$work/src/prog" && chmod 755 "$work/src/prog"
dst="$work/dst"
cat >"$work/src/manifest" <<EOF
defaults
\$name = Signals
\$dstdir = $dst
\$group = Signals
end
install
copy prog
icon Prog \$dstdir/prog
copy large.dat
end
EOF

start_xvfb "$work" || { echo "skipped: Xvfb did not start"; exit 77; }
export QT_QPA_PLATFORM=xcb

# Everything below the home folder: names, kinds and sizes.
listing() { (cd "$HOME" && find . -printf '%p %y %s\n' | sort); }
before=$(listing)

for signal in HUP INT QUIT TERM; do
    "$work/src/install" >"$work/form.log" 2>&1 &
    form_pid=$!
    wid=""
    for _ in $(seq 600); do
        wid=$(xdotool search --name '^Brixel$' 2>/dev/null | head -n 1 || true)
        [ -n "$wid" ] && break
        sleep 0.05
    done
    [ -n "$wid" ] || fail "SIG$signal: the form did not appear"
    # Enter presses OK; a key that comes before the form takes keys is lost, so it is pressed again after a
    # while (during the install OK is disabled and Enter does nothing).
    copying=""
    for step in $(seq 0 2999); do
        if [ $((step % 200)) = 0 ]; then xdotool windowfocus --sync "$wid" key Return 2>/dev/null || true; fi
        if find "$dst" -maxdepth 1 -name '.install-*' -size +1M 2>/dev/null | grep -q .; then
            copying=yes
            break
        fi
        sleep 0.01
    done
    [ -n "$copying" ] || fail "SIG$signal: the copy did not begin"
    kill -s "$signal" "$form_pid"
    status=0
    wait "$form_pid" || status=$?
    form_pid=""
    expected=$((128 + $(kill -l "$signal")))
    [ "$status" = "$expected" ] || fail "SIG$signal: the form ended with $status, not $expected: $(cat "$work/form.log")"
    [ ! -e "$dst" ] || fail "SIG$signal: the install folder is left: $(ls -A "$dst")"
    [ "$(listing)" = "$before" ] || fail "SIG$signal: the home folder changed: $(diff <(echo "$before") <(listing))"
    echo "form, SIG$signal: undone, nothing left, status $status"
done
