#!/usr/bin/env bash
# Builds the Debian package kelvarn_<version>_<arch>.deb with dpkg-buildpackage from a copy of the source tree,
# so that the build leaves nothing in the tree or beside it, and puts the package into OUT.
#
#   scripts/build-deb.sh [OUT]     OUT defaults to build-deb/
#
# Environment: DEB_BUILD_OPTIONS as for dpkg-buildpackage (nocheck skips the tests), JOBS (default: nproc).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=SCRIPTDIR/lib/source-tree.sh
source "$here/scripts/lib/source-tree.sh"
out=$(mkdir -p "${1:-$here/build-deb}" && cd "${1:-$here/build-deb}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

copy_source_tree "$here" "$work/kelvarn"

profiles=()
case " ${DEB_BUILD_OPTIONS:-} " in *" nocheck "*) profiles=(-Pnocheck) ;; esac
(cd "$work/kelvarn" && dpkg-buildpackage -us -uc -b "${profiles[@]}" -j"${JOBS:-$(nproc)}")
mv "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo "$out"/
ls "$out"/kelvarn_*.deb
