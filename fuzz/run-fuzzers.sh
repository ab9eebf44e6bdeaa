#!/usr/bin/env bash
# Builds the clang fuzz build when needed and runs every fuzz target for a bounded time.
#
#   fuzz/run-fuzzers.sh [SECONDS]    each target runs SECONDS (default 60), starting from its seed corpus
#
# Each target starts from a fresh copy of fuzz/corpus/<target>/ in the build folder (the repository is not
# changed) and gets fuzz/<target>.dict when there is one. Its log, the corpus it grew and any crashing input
# stay in <build folder>/fuzz-run/<target>/. One line per target gives the result; the exit status is non-zero
# when a target found a fault (or the build failed).
#
# Environment: BUILD_DIR (default: build-fuzz), JOBS (default: nproc), FUZZ_TARGETS (names to run, blank
# separated; default: all).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
build_dir=${BUILD_DIR:-$here/build-fuzz}
jobs=${JOBS:-$(nproc)}

if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: fuzz/run-fuzzers.sh [SECONDS]" >&2
    exit 2
fi

# The fuzz build is a clang build of its own; the Qt parts and the tests are not needed there.
generator=()
[[ -f $build_dir/CMakeCache.txt ]] || generator=(-G Ninja)
mkdir -p "$build_dir"
cmake -S "$here" -B "$build_dir" "${generator[@]}" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DKELVARN_FUZZ=ON -DKELVARN_BUILD_TESTS=OFF >"$build_dir/fuzz-configure.log" 2>&1 ||
    { cat "$build_dir/fuzz-configure.log" >&2; echo "fuzz build: configuring failed" >&2; exit 1; }
grep '^-- Fuzz target' "$build_dir/fuzz-configure.log" || true
cmake --build "$build_dir" --target fuzzers -j "$jobs" >"$build_dir/fuzz-build.log" 2>&1 ||
    { tail -n 60 "$build_dir/fuzz-build.log" >&2; echo "fuzz build: building failed" >&2; exit 1; }

# A sanitizer report stops the target at once, with a stack trace.
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_stack_use_after_return=1}

# Temporary folders the targets make go to a memory file system when there is one (file-system work runs
# several times faster there); everything in it is removed when the run ends, a crash's leftovers included.
if [[ -d /dev/shm && -w /dev/shm ]]; then
    temp_root=$(mktemp -d /dev/shm/kelvarn-fuzz.XXXXXX)
else
    temp_root=$(mktemp -d "$build_dir/fuzz-tmp.XXXXXX")
fi
trap 'rm -rf "$temp_root"' EXIT
trap 'exit 130' INT TERM

# The lessons that ship, each followed by its solution's keys, as further seeds for the lesson target: they
# reach finished lessons and every kind of cell from the first run.
add_shipped_lessons() {
    local solutions=$here/kelvarn/tests/solutions.txt tutor=$here/kelvarn/data/tutor line lesson
    [[ -f $solutions ]] || return 0
    while IFS= read -r line; do
        lesson=${line%% *} # "<lesson> <keys>"
        [[ $lesson =~ ^[0-9]+$ && -f $tutor/tutor.$lesson ]] || continue
        { cat "$tutor/tutor.$lesson"; printf '\0%s' "${line#* }"; } >"$1/shipped-lesson-$lesson"
    done <"$solutions"
}

targets=${FUZZ_TARGETS:-$(cd "$here/fuzz/corpus" && ls)}
failed=0
results=()
for target in $targets; do
    binary=$build_dir/fuzz/$target
    if [[ ! -x $binary ]]; then
        results+=("$target: not built (its library is not in this tree)")
        continue
    fi
    work=$build_dir/fuzz-run/$target
    rm -rf "$work"
    mkdir -p "$work/corpus" "$temp_root/$target"
    cp -R "$here/fuzz/corpus/$target/." "$work/corpus/"
    [[ $target == fuzz_lesson_play ]] && add_shipped_lessons "$work/corpus"
    options=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1 -artifact_prefix="$work/")
    [[ -f $here/fuzz/$target.dict ]] && options+=(-dict="$here/fuzz/$target.dict")
    # Long key sequences from the start: the board file alone fills the first few hundred bytes.
    [[ $target == fuzz_lesson_play ]] && options+=(-len_control=0)

    echo "=== $target: ${seconds} s"
    status=0
    TMPDIR="$temp_root/$target" "$binary" "${options[@]}" "$work/corpus" >"$work/log.txt" 2>&1 || status=$?

    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log.txt" | tail -n 1)
    coverage=$(grep -o 'cov: [0-9]* ft: [0-9]* corp: [0-9]*' "$work/log.txt" | tail -n 1 || true)
    if [[ $status -eq 0 ]]; then
        results+=("$target: ok, ${runs:-?} runs in ${seconds} s, ${coverage:-no coverage figures}")
    else
        failed=1
        artifact=$(ls "$work" | grep -E '^(crash|leak|timeout|oom|slow-unit)-' | head -n 1 || true)
        results+=("$target: FAILED (exit $status) after ${runs:-?} runs, input: $work/${artifact:-?}")
        grep -m 1 -E 'ERROR: |runtime error: |fuzz_[a-z_]*: ' "$work/log.txt" | sed 's/^/    /' || true
    fi
done

echo "=== fuzz results"
printf '%s\n' "${results[@]}"
exit $failed
