#!/usr/bin/env bash
# The Debian package as a user gets it: lintian on the .deb, then `apt install ./kelvarn_*.deb` into a fresh,
# minimal Debian 12 (debootstrap), where the programs must run, the desktop menu must show Kelvarn under Games
# with its icon, and `apt remove` must leave nothing behind. Needs root (debootstrap, chroot) and the network.
#
#   scripts/check-deb.sh [DEB]     without DEB the package is built first (scripts/build-deb.sh, tests skipped)
#
# Environment: MIRROR (default: the Debian mirror apt uses here), BUILD_DIR (default: build; its bin/kelvarn
# shows the reference picture of lesson 0), KEEP_CHROOT=1 keeps the chroot folder for a look afterwards.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=SCRIPTDIR/lib/x-server.sh
source "$here/scripts/lib/x-server.sh"
build_dir=${BUILD_DIR:-$here/build}
app_id=org.quellor.Kelvarn
menu_file=/etc/xdg/menus/gnome-applications.menu
started=$SECONDS

step() { echo "=== [$((SECONDS - started)) s] $*"; }
fail() {
    echo "FAILED: $*"
    exit 1
}
[ "$(id -u)" -eq 0 ] || fail "needs root for debootstrap and chroot"
for tool in debootstrap lintian Xvfb xdotool import compare; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/debian-packages.txt)"
done
[ -f "$menu_file" ] || fail "no $menu_file (gnome-menus)"

work=$(mktemp -d /var/tmp/kelvarn-check-deb-XXXXXX)
root=$work/root
xvfb_pid=""
app_pid=""
proc_mounted=0
cleanup() {
    set +e
    if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
    if [ "$proc_mounted" = 1 ] && ! umount "$root/proc"; then
        echo "$root/proc is still mounted: $work is left in place"
        return
    fi
    if [ "${KEEP_CHROOT:-0}" = 1 ]; then echo "chroot kept in $root"; else rm -rf --one-file-system "$work"; fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# --- the package and lintian ---
deb=${1:-}
if [ -z "$deb" ]; then
    step "building the package"
    DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-nocheck} "$here/scripts/build-deb.sh" "$work/deb" >"$work/build.log" 2>&1 ||
        { tail -n 40 "$work/build.log"; fail "the package did not build"; }
    deb=$(ls "$work"/deb/kelvarn_*.deb)
fi
[ -f "$deb" ] || fail "no package $deb"
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")
step "lintian $deb"
lintian --fail-on error,warning --display-info "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || fail "lintian reports errors or warnings"

# --- a fresh Debian 12 from the mirror apt uses here ---
mirror=${MIRROR:-$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(TARGET_OF)' 2>/dev/null |
    awk '$2 == "bookworm" && $3 == "deb" { print $1; exit }')}
[ -n "$mirror" ] || fail "apt's sources name no bookworm mirror; set MIRROR"
step "debootstrap --variant=minbase bookworm from $mirror"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log"; fail "debootstrap failed"; }
security=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 2>/dev/null |
    awk '$2 == "bookworm-security" { print $1; exit }')
{
    echo "deb $mirror bookworm main"
    echo "deb $mirror bookworm-updates main"
    [ -z "$security" ] || echo "deb $security bookworm-security main"
} >"$root/etc/apt/sources.list"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}
packages() { in_root dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort; }
# Every file and folder of the system, but the package manager's own records, caches, logs and scratch space.
files() {
    (cd "$root" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./tmp -o -path ./run \
        -o -path ./var/lib/dpkg -o -path ./var/lib/apt -o -path ./var/cache -o -path ./var/log \) -prune -o -print) |
        sort
}

# --- apt install ./kelvarn_*.deb ---
step "apt install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
in_root apt-get update -qq >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get update failed"; }
packages >"$work/packages.before"
bare=$(in_root sh -c "cd /tmp && apt-get install -s --no-install-recommends ./$(basename "$deb")" | grep -c '^Inst ')
echo "without recommended packages apt would install $bare packages"
in_root sh -c "cd /tmp && apt-get install -y -q ./$(basename "$deb")" >>"$work/apt.log" 2>&1 ||
    { tail -n 30 "$work/apt.log"; fail "apt install failed"; }
packages >"$work/packages.after"
comm -13 "$work/packages.before" "$work/packages.after" >"$work/packages.new"
echo "apt installed $(wc -l <"$work/packages.new") packages:"
fmt -w 118 "$work/packages.new" | sed 's/^/  /'
! grep -E -- '-dev$|^(gcc|g\+\+|cmake|make)$' "$work/packages.new" || fail "build packages among the dependencies"
for program in /usr/games/kelvarn /usr/games/kelvarn-replay; do
    missing=$(in_root ldd "$program" | grep 'not found' || true)
    [ -z "$missing" ] || fail "$program lacks libraries: $missing"
done
echo "both programs find every library they link"
# The sound library is loaded when the first sound plays, so it is not among the linked ones.
in_root ldconfig -p | grep -q 'libSDL2_mixer-2.0.so.0 ' || fail "SDL2_mixer, for the sounds, is not installed"
echo "SDL2_mixer is installed for the sounds"

# --- the programs in the new system ---
step "kelvarn-replay on every installed lesson"
while read -r lesson keys; do
    out=$(in_root /usr/games/kelvarn-replay "/usr/share/kelvarn/tutor/tutor.$lesson" "$keys") ||
        fail "kelvarn-replay failed on lesson $lesson"
    [ "$out" = "$(cat "$here/kelvarn/tests/tutor.$lesson.replay")" ] || fail "lesson $lesson: an unexpected report"
done <"$here/kelvarn/tests/solutions.txt"
echo "every lesson gave the expected report of its solution"

step "kelvarn on an X server"
start_xvfb "$work" || fail "Xvfb did not start"
# The window's board, cells (1, 1) to (30, 10): below the menu bar, the client area is 404 pixels high.
board_shot() {
    local wid=""
    for _ in $(seq 200); do
        wid=$(xdotool search --name 'Quellor Tutorial' 2>/dev/null | head -n 1 || true)
        [ -n "$wid" ] && break
        kill -0 "$app_pid" 2>/dev/null || fail "kelvarn ended before its window appeared"
        sleep 0.05
    done
    [ -n "$wid" ] || { cat "$work/kelvarn.log"; fail "no Kelvarn window"; }
    sleep 0.5 # the first paint
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    import -window root -crop "480x200+30+$((HEIGHT - 404 + 180))" +repage "$work/$1.png"
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
}
# The X server's socket is an abstract one, which the chroot shares with the host. Kelvarn finds its folder
# through /proc, which is mounted for this run only.
mkdir -p "$root/tmp/runtime" && chmod 700 "$root/tmp/runtime"
mount -t proc proc "$root/proc" || fail "cannot mount /proc in the chroot"
proc_mounted=1
in_root DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=/tmp/runtime SDL_AUDIODRIVER=dummy \
    /usr/games/kelvarn >"$work/kelvarn.log" 2>&1 &
app_pid=$!
board_shot installed
umount "$root/proc" && proc_mounted=0
if [ -x "$build_dir/bin/kelvarn" ]; then
    (cd / && QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy exec "$build_dir/bin/kelvarn") >"$work/reference.log" 2>&1 &
    app_pid=$!
    board_shot reference
    difference=$(compare -metric AE "$work/reference.png" "$work/installed.png" null: 2>&1 || true)
    [ "$difference" = 0 ] || fail "the installed board differs from lesson 0 of $build_dir/bin/kelvarn"
    echo "the installed kelvarn shows lesson 0"
else
    echo "the installed kelvarn opened its window (no $build_dir/bin/kelvarn to compare lesson 0 with)"
fi

step "the desktop menu"
LC_ALL=C XDG_DATA_DIRS=$root/usr/share:/usr/share XDG_CONFIG_DIRS=/etc/xdg XDG_DATA_HOME=$work/none \
    XDG_CONFIG_HOME=$work/none /usr/bin/python3 "$here/packaging/tests/menu_check.py" "$menu_file" "$app_id" ||
    fail "the menu does not show Kelvarn"

# --- apt remove ---
step "apt remove kelvarn"
in_root dpkg-query -L kelvarn | sort >"$work/owned"
files >"$work/files.installed"
in_root apt-get remove -y -q kelvarn >>"$work/apt.log" 2>&1 || { tail -n 20 "$work/apt.log"; fail "apt remove failed"; }
files >"$work/files.removed"
created=$(comm -13 "$work/files.installed" "$work/files.removed")
[ -z "$created" ] || fail "the removal left new files: $created"
left=""
while read -r path; do
    [ "$path" != /. ] && [ -e "$root$path" ] || continue
    # A folder that stays must belong to another package too.
    if [ ! -d "$root$path" ] || ! in_root dpkg-query -S "$path" >/dev/null 2>&1; then left+=" $path"; fi
done <"$work/owned"
[ -z "$left" ] || fail "apt remove left behind:$left"
status=$(in_root dpkg-query -W -f '${db:Status-Abbrev}' kelvarn 2>/dev/null || true)
[ -z "${status// /}" ] || [ "${status:0:2}" = un ] || fail "kelvarn is still known to dpkg as '$status'"
echo "apt remove took away all $(grep -c . "$work/owned") paths of the package"
step "the package passed every check"
