#!/usr/bin/env bash
# kelvarn-replay on inputs far larger than the memory it may use: a file of 5 GiB of NUL bytes without a line
# end, and a lesson whose record line is 300 MB long (both sparse files: their NUL bytes are holes). Without
# sanitizers the address space is limited to 256 MiB, so a loader that holds the file fails.
#
#   huge_input_test.sh <kelvarn-replay> <lesson board file> <sanitized: 0 or 1>
set -euo pipefail

replay=$1
lesson=$2
sanitized=$3
work=$(mktemp -d)
# The sparse files lie in tmpfs where there is one: there their holes read without filling the page cache.
sparse=$work
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    sparse=$(mktemp -d -p /dev/shm)
fi
trap 'rm -rf "$work" "$sparse"' EXIT
fail() {
    echo "FAILED: $*"
    exit 1
}
if [ "$sanitized" != 1 ]; then
    ulimit -v 262144
fi

# 5 GiB of NUL bytes read as a file cut after its first 4 GiB: one board row of funky dirt (what an unlisted
# character gives), nothing else.
truncate -s 5G "$sparse/zero"
"$replay" "$sparse/zero" l >"$work/zero.out" 2>"$work/zero.err" || fail "5 GiB of NUL: exit status $?: $(cat "$work/zero.err")"
sed -n '/^Board:$/,/^Monsters:/p' "$work/zero.out" >"$work/zero.board"
{ echo 'Board:'; printf '%%%.0s' $(seq 30); echo; for _ in $(seq 9); do printf '%30s\n' ''; done; echo 'Monsters: 0'; } >"$work/zero.expected"
cmp -s "$work/zero.board" "$work/zero.expected" || fail "5 GiB of NUL: $(diff "$work/zero.expected" "$work/zero.board")"

# A record line of 300 MB reads as its first 255 characters: the number after the cut is not seen (read, it
# would make the step too long and the creature would be left out).
{ cat "$lesson"; printf 'd 5 5 1'; } >"$sparse/long"
truncate -s +300000000 "$sparse/long"
printf '7\r\nA 8 8\r\n' >>"$sparse/long"
"$replay" "$sparse/long" ll >"$work/long.out" 2>"$work/long.err" || fail "long record: exit status $?: $(cat "$work/long.err")"
{ cat "$lesson"; printf 'd 5 5 1\r\nA 8 8\r\n'; } >"$work/short"
"$replay" "$work/short" ll >"$work/short.out"
cmp -s "$work/long.out" "$work/short.out" || fail "long record: $(diff "$work/short.out" "$work/long.out" | head -20)"
grep -q '^Monsters: [1-9]' "$work/short.out" || fail "the reference lesson has no creature"
echo "passed"
