#!/usr/bin/env bash
# Writes the expected kelvarn-replay report of every lesson solution, kelvarn/tests/tutor.N.replay, from
# solutions.txt and the lesson boards in kelvarn/data/tutor. Run it after a deliberate change to a rule, a
# board or a solution, read the difference (git diff kelvarn/tests) and commit it with the change.
#
#   kelvarn/tests/update-replay-reports.sh
#
# Environment: BUILD_DIR (default: build), where kelvarn-replay is built first (configured there when needed).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build_dir=${BUILD_DIR:-$root/build}

[[ -f $build_dir/CMakeCache.txt ]] || cmake -S "$root" -B "$build_dir" -G Ninja
cmake --build "$build_dir" --target kelvarn-replay
replay=$build_dir/bin/kelvarn-replay

# Lines of the solutions file read "N KEYS": the lesson number, one space, the key presses to the end of the line.
while IFS= read -r line; do
    lesson=${line%% *}
    keys=${line#* }
    "$replay" "$root/kelvarn/data/tutor/tutor.$lesson" "$keys" >"$here/tutor.$lesson.replay"
    echo "tutor.$lesson.replay"
done <"$here/solutions.txt"
