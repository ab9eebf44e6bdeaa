#!/usr/bin/env bash
# Kelvarn in a Wayland session: under a compositor of its own (weston's headless back end) and through Qt's
# Wayland plugin, the program must reach its first paint, and its window must carry the app id that matches it
# to its menu item. The client's protocol log (WAYLAND_DEBUG) shows both: the app id it sends and the picture
# it hands the compositor.
#
#   wayland_first_paint.sh <kelvarn> <app id>
set -euo pipefail

kelvarn=$1
app_id=$2
command -v weston >/dev/null || { echo "skipped: weston is not installed"; exit 77; }

work=$(mktemp -d)
weston_pid=""
cleanup() {
    if [ -n "$weston_pid" ]; then kill "$weston_pid" 2>/dev/null; wait "$weston_pid" 2>/dev/null; fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail() {
    echo "FAILED: $*"
    grep -v '^\[' "$work/kelvarn.log" | sed 's/^/kelvarn: /' || true
    exit 1
}

chmod 700 "$work"
export XDG_RUNTIME_DIR=$work
weston --backend=headless-backend.so --socket=kelvarn --use-pixman --idle-time=0 >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do [ -S "$work/kelvarn" ] && break; sleep 0.05; done
[ -S "$work/kelvarn" ] || { cat "$work/weston.log"; fail "weston did not start"; }

status=0
(cd / && WAYLAND_DISPLAY=kelvarn QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client KELVARN_EXIT_AFTER_FIRST_PAINT=1 \
    SDL_AUDIODRIVER=dummy timeout 60 "$kelvarn") >"$work/kelvarn.log" 2>&1 || status=$?
if grep -q 'Could not find the Qt platform plugin "wayland"' "$work/kelvarn.log"; then
    echo "skipped: Qt's Wayland plugin is not installed (qt6-wayland)"
    exit 77
fi
[ "$status" -eq 0 ] || fail "kelvarn exited with $status before its first paint"
grep -q "xdg_toplevel@[0-9]*\.set_app_id(\"$app_id\")" "$work/kelvarn.log" ||
    fail "the window does not carry the app id $app_id"
grep -q 'wl_surface@[0-9]*\.attach(wl_buffer@' "$work/kelvarn.log" || fail "no picture reached the compositor"
echo "kelvarn painted its window under weston, app id $app_id"
