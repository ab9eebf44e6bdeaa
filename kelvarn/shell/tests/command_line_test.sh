#!/usr/bin/env bash
# The program's command line: `--lesson N` is taken, a wrong command line is refused with a message and
# status 2 before any window opens.
#
#   command_line_test.sh <kelvarn program>
set -euo pipefail

program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAILED: $*"
    exit 1
}

for args in "--lesson 0" "--lesson x" "--lesson 32769" "--lesson" "stray" "--no-such-option"; do
    status=0
    # shellcheck disable=SC2086 # the arguments are split on purpose
    "$program" $args >"$work/out" 2>"$work/err" || status=$?
    [ "$status" = 2 ] || fail "kelvarn $args: exit status $status, not 2"
    grep -q '^usage: kelvarn \[--lesson N\]$' "$work/err" || fail "kelvarn $args: no usage line: $(cat "$work/err")"
done
grep -q "no lesson 'x'" <("$program" --lesson x 2>&1) || fail "the message does not name the wrong lesson"

# A lesson that is taken: the window starts and, told to, ends after its first paint.
KELVARN_EXIT_AFTER_FIRST_PAINT=1 "$program" --lesson 3 >"$work/out" 2>&1 || fail "kelvarn --lesson 3: $(cat "$work/out")"
KELVARN_EXIT_AFTER_FIRST_PAINT=1 "$program" --lesson=8 >"$work/out" 2>&1 || fail "kelvarn --lesson=8: $(cat "$work/out")"
echo "passed"
