#!/usr/bin/env bash
# The program loads its sound libraries only when it first plays a sound: neither its own dynamic section nor
# the whole set of libraries the dynamic loader maps at start may hold SDL2 or SDL2_mixer.
#
#   no_sound_libraries_at_start.sh <kelvarn program>
set -euo pipefail

program=$1
command -v readelf >/dev/null || { echo "skipped: readelf (binutils) is not installed"; exit 77; }
fail() {
    echo "FAILED: $*"
    exit 1
}

needed=$(readelf -d "$program" | awk '/\(NEEDED\)/ { gsub(/[][]/, "", $NF); print $NF }')
echo "needed: $(tr '\n' ' ' <<<"$needed")"
grep -q '^libQt6Widgets\.so' <<<"$needed" || fail "the dynamic section could not be read (no libQt6Widgets)"
if grep -i 'sdl' <<<"$needed"; then
    fail "the program links a sound library"
fi

# What the dynamic loader maps at start, with the libraries those libraries need: nothing of the program runs.
loaded=$(LD_TRACE_LOADED_OBJECTS=1 "$program" </dev/null)
grep -q 'libQt6Widgets\.so' <<<"$loaded" || fail "the loader listed nothing: $loaded"
if grep -i 'libsdl' <<<"$loaded"; then
    fail "a sound library is loaded at start"
fi
echo "PASSED: no sound library among the $(wc -l <<<"$loaded") objects loaded at start"
