#!/usr/bin/env bash
# Runs one of Debian's validators on an installed file, or AppStream's on an installed tree (its metadata read
# with the menu items and icons beside it); any error or warning fails.
#
#   validate.sh desktop|metainfo|man FILE
#   validate.sh tree FOLDER
set -euo pipefail

kind=$1
file=$2
case "$kind" in
desktop) tool=desktop-file-validate ;;
metainfo | tree) tool=appstreamcli ;;
man) tool=man ;;
*) echo "usage: validate.sh desktop|metainfo|man FILE, or validate.sh tree FOLDER" >&2; exit 2 ;;
esac
command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }

out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
case "$kind" in
desktop) desktop-file-validate "$file" >"$out" 2>&1 || status=$? ;;
metainfo) appstreamcli validate --no-net --no-color "$file" >"$out" 2>&1 || status=$? ;;
tree) appstreamcli validate-tree --no-net --no-color "$file" >"$out" 2>&1 || status=$? ;;
# man prints groff's and its own warnings on standard error; the page itself is not wanted here.
man) LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>"$out" >/dev/null || status=$? ;;
esac
cat "$out"
# desktop-file-validate and man say nothing when all is well; appstreamcli prints one line per finding,
# "E:" for errors and "W:" for warnings (indented under the file's name for a tree).
if [ "$status" -ne 0 ]; then
    echo "FAILED: $tool exited with $status on $file"
    exit 1
fi
case "$kind" in
metainfo | tree) ! grep -q '^ *[EW]: ' "$out" || { echo "FAILED: errors or warnings on $file"; exit 1; } ;;
*) [ ! -s "$out" ] || { echo "FAILED: $tool reported on $file"; exit 1; } ;;
esac
echo "$tool: $file is clean"
