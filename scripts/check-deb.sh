#!/usr/bin/env bash
# The Debian package as Debian's own tools check it, every step in a copy of one fresh, minimal Debian 12
# (debootstrap from the mirror apt uses here):
#   - the build as Debian's build daemons build: only the Build-Depends installed, a user of its own, no network;
#     the package's tests run unless DEB_BUILD_OPTIONS holds nocheck;
#   - lintian on the source and binary packages: no errors, no warnings;
#   - piuparts: install and purge, without and with the recommended packages;
#   - autopkgtest (debian/tests) on the built .deb; then, in that system, the installed kelvarn shows lesson 0 as
#     the build tree's does, also without /proc, and the desktop menu shows Kelvarn under Games with its icon;
#   - the build again from another folder, which must give the same packages byte for byte.
# Needs root (debootstrap, chroot, unshare) and the network.
#
#   scripts/check-deb.sh
#
# Environment: MIRROR (default: the Debian mirror apt uses here), JOBS (build jobs, default: nproc),
# DEB_BUILD_OPTIONS (for the first build; nocheck skips the package's tests), BUILD_DIR (default: build; its
# bin/kelvarn shows the reference picture of lesson 0), KEEP_CHROOT=1 keeps the systems for a look afterwards.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=SCRIPTDIR/lib/x-server.sh
source "$here/scripts/lib/x-server.sh"
# shellcheck source=SCRIPTDIR/lib/source-tree.sh
source "$here/scripts/lib/source-tree.sh"
build_dir=${BUILD_DIR:-$here/build}
jobs=${JOBS:-$(nproc)}
app_id=org.quellor.Kelvarn
menu_file=/etc/xdg/menus/gnome-applications.menu
started=$SECONDS

step() { echo "=== [$((SECONDS - started)) s] $*"; }
fail() {
    echo "FAILED: $*"
    exit 1
}
# Runs "$@" and keeps its output in the log file $1; on failure shows the log's end and fails with $2.
logged() {
    local log=$1 message=$2
    shift 2
    "$@" >"$log" 2>&1 || { tail -n 40 "$log"; fail "$message (all of it in $log)"; }
}
[ "$(id -u)" -eq 0 ] || fail "needs root for debootstrap, chroot and unshare"
for tool in debootstrap lintian piuparts autopkgtest unshare Xvfb xdotool import compare; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/debian-packages.txt)"
done
[ -f "$menu_file" ] || fail "no $menu_file (gnome-menus)"

work=$(mktemp -d /var/tmp/kelvarn-check-deb-XXXXXX)
base=$work/base
xvfb_pid=""
app_pid=""
# Every mount lives in a mount namespace of the step that needs it, so nothing is mounted here any more.
cleanup() {
    set +e
    if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
    if [ "${KEEP_CHROOT:-0}" = 1 ]; then echo "systems kept in $work"; else rm -rf --one-file-system "$work"; fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Runs a command as root in the system $1, in a clean environment and without /proc.
in_root() {
    local root=$1
    shift
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}
# Runs a command with a /proc of its own in the system $1; the command's processes end with it.
with_proc() {
    local root=$1
    shift
    unshare --mount --pid --fork --mount-proc="$root/proc" "$@"
}

# --- a fresh Debian 12 from the mirror apt uses here ---
mirror=${MIRROR:-$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(TARGET_OF)' 2>/dev/null |
    awk '$2 == "bookworm" && $3 == "deb" { print $1; exit }')}
[ -n "$mirror" ] || fail "apt's sources name no bookworm mirror; set MIRROR"
step "debootstrap --variant=minbase bookworm from $mirror"
logged "$work/debootstrap.log" "debootstrap failed" debootstrap --variant=minbase bookworm "$base" "$mirror"
security=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 2>/dev/null |
    awk '$2 == "bookworm-security" { print $1; exit }')
{
    echo "deb $mirror bookworm main"
    echo "deb $mirror bookworm-updates main"
    [ -z "$security" ] || echo "deb $security bookworm-security main"
} >"$base/etc/apt/sources.list"
cp /etc/resolv.conf "$base/etc/resolv.conf" 2>/dev/null || true
logged "$work/apt-update.log" "apt-get update failed" in_root "$base" apt-get update

# --- the build, as a build daemon builds ---
builder=$work/builder
cp -a "$base" "$builder"
copy_source_tree "$here" "$builder/build/kelvarn"
profiles=()
case " ${DEB_BUILD_OPTIONS:-} " in *" nocheck "*) profiles=(-Pnocheck) ;; esac
step "apt-get build-dep: the Build-Depends alone${profiles:+ (${profiles[*]})}"
logged "$work/build-dep.log" "the Build-Depends cannot be installed" \
    in_root "$builder" apt-get build-dep -y -q --no-install-recommends "${profiles[@]}" /build/kelvarn
in_root "$builder" useradd --no-create-home builder
# Builds the source tree in the folder $1 of the build system, as the user builder, without the network;
# DEB_BUILD_OPTIONS $2, dpkg-buildpackage's options after that. The build shares this system's processes, as on
# a build daemon, so that init collects a program that a test started through a launcher.
build_package() {
    local folder=$1 options=$2
    shift 2
    in_root "$builder" chown -R builder: "$(dirname "$folder")"
    unshare --net --mount-proc="$builder/proc" \
        chroot "$builder" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/nonexistent LANG=C.UTF-8 \
        DEB_BUILD_OPTIONS="$options" setpriv --reuid=builder --regid=builder --init-groups \
        sh -c 'cd "$1" && shift && exec dpkg-buildpackage -us -uc "$@"' sh "$folder" "$@"
}
step "dpkg-buildpackage (DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-})"
logged "$work/build.log" "the package did not build" \
    build_package /build/kelvarn "${DEB_BUILD_OPTIONS:-}" -j"$jobs" "${profiles[@]}"
changes=$(ls "$builder"/build/kelvarn_*.changes)
deb=$(ls "$builder"/build/kelvarn_*.deb)
grep -E '^[0-9]+% tests passed' "$work/build.log" || echo "the package's tests did not run"
# No test of the package needs more than the Build-Depends give: one skipped names a missing one.
if grep -q '^The following tests did not run:' "$work/build.log"; then
    sed -n '/^The following tests did not run:/,/^$/p' "$work/build.log"
    fail "tests were skipped in the build: the Build-Depends lack what they need"
fi

step "lintian $(basename "$changes")"
lintian --fail-on error,warning --display-info "$changes" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error,warning "$changes" >/dev/null 2>&1 || fail "lintian reports errors or warnings"

# --- install and purge ---
for recommends in no yes; do
    options=()
    [ "$recommends" = no ] || options=(--install-recommends)
    step "piuparts, recommended packages: $recommends"
    # What the dependencies themselves leave behind (systemd's folders, with the recommended packages) is
    # reported but does not fail; everything of the package's own does.
    logged "$work/piuparts-$recommends.log" "piuparts failed" unshare --mount \
        piuparts --existing-chroot "$base" --keep-sources-list --distribution bookworm --no-upgrade-test \
        --warn-on-others --tmpdir "$work" "${options[@]}" "$deb"
    grep 'PASS: All tests' "$work/piuparts-$recommends.log"
done

# --- the package's own tests, in a system of their own ---
tested=$work/tested
cp -a "$base" "$tested"
cp "$deb" "$tested/tmp/"
logged "$work/simulated.log" "apt cannot install the package" \
    in_root "$tested" apt-get install -s --no-install-recommends "/tmp/$(basename "$deb")"
echo "without recommended packages apt would install $(grep -c '^Inst ' "$work/simulated.log") packages"
! grep -E -- '^Inst ([^ ]*-dev|gcc|g\+\+|cmake|make) ' "$work/simulated.log" || fail "build packages among the dependencies"
step "autopkgtest"
logged "$work/autopkgtest.log" "autopkgtest failed" with_proc "$tested" \
    autopkgtest --output-dir "$work/autopkgtest" "$deb" "$builder/build/kelvarn" -- chroot "$tested"
cat "$work/autopkgtest/summary"

step "kelvarn on an X server, without /proc"
start_xvfb "$work" || fail "Xvfb did not start"
# The window's board, cells (1, 1) to (30, 10): below the menu bar, the client area is 404 pixels high.
board_shot() {
    wait_for_window 'Quellor Tutorial' "$app_pid" || { cat "$work/kelvarn.log"; fail "no Kelvarn window"; }
    sleep 0.5 # the first paint
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    import -window root -crop "480x200+30+$((HEIGHT - 404 + 180))" +repage "$work/$1.png"
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
}
# The X server's socket is an abstract one, which the system shares with this one. Without /proc, kelvarn
# cannot tell where it lies and finds its data in the folder compiled in.
mkdir -m 700 "$tested/tmp/runtime"
in_root "$tested" DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=/tmp/runtime SDL_AUDIODRIVER=dummy \
    /usr/games/kelvarn >"$work/kelvarn.log" 2>&1 &
app_pid=$!
board_shot installed
if [ -x "$build_dir/bin/kelvarn" ]; then
    (cd / && QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy exec "$build_dir/bin/kelvarn") >"$work/kelvarn.log" 2>&1 &
    app_pid=$!
    board_shot reference
    difference=$(compare -metric AE "$work/reference.png" "$work/installed.png" null: 2>&1 || true)
    [ "$difference" = 0 ] || fail "the installed board differs from lesson 0 of $build_dir/bin/kelvarn"
    echo "the installed kelvarn shows lesson 0"
else
    echo "the installed kelvarn opened its window (no $build_dir/bin/kelvarn to compare lesson 0 with)"
fi

step "the desktop menu"
LC_ALL=C XDG_DATA_DIRS=$tested/usr/share:/usr/share XDG_CONFIG_DIRS=/etc/xdg XDG_DATA_HOME=$work/none \
    XDG_CONFIG_HOME=$work/none /usr/bin/python3 "$here/packaging/tests/menu_check.py" "$menu_file" "$app_id" ||
    fail "the menu does not show Kelvarn"

# --- reproducible: the same packages from another folder ---
again=/build/another/folder
copy_source_tree "$here" "$builder$again/kelvarn"
step "dpkg-buildpackage again in $again (nocheck)"
logged "$work/build-again.log" "the package did not build again" \
    build_package "$again/kelvarn" nocheck -j"$jobs" -b -Pnocheck
for package in "$builder"/build/*.deb; do
    cmp "$package" "$builder$again/$(basename "$package")" ||
        fail "$(basename "$package") differs when built in another folder (diffoscope shows how)"
done
echo "both builds gave the same packages: $(cd "$builder/build" && echo *.deb)"
step "the package passed every check"
