#!/usr/bin/env bash
# One-step set-up for a fresh Debian 12 machine: installs the Debian packages the project needs (skipping what is
# already there), builds, and then either starts Kelvarn ("play") or runs every test ("test").
#
#   scripts/setup.sh play            build and start Kelvarn
#   scripts/setup.sh test            build and run all tests (prints CTest's summary)
#   scripts/setup.sh check-format    no build: fails when a C++ file differs from the .clang-format style
#
# Environment: BUILD_DIR (default: build), SANITIZE=ON for an AddressSanitizer/UBSan build, JOBS (default: nproc).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mode=${1:-}
build_dir=${BUILD_DIR:-$here/build}
jobs=${JOBS:-$(nproc)}

usage() {
    echo "usage: scripts/setup.sh play|test|check-format" >&2
    exit 2
}

install_packages() {
    local wanted missing=()
    wanted=$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$here/scripts/debian-packages.txt")
    for pkg in $wanted; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    echo "Installing Debian packages: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

build() {
    cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKELVARN_SANITIZE="${SANITIZE:-OFF}" -DKELVARN_WERROR="${WERROR:-OFF}"
    cmake --build "$build_dir" -j "$jobs"
}

# The C++ files under version control (every C++ file outside build folders when this is no git checkout).
cpp_files() {
    if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git -C "$here" ls-files -z -- '*.cpp' '*.h'
    else
        find "$here" \( -name 'build*' -o -name '.git' \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0
    fi
}

check_format() {
    cd "$here"
    cpp_files | xargs -0 -r clang-format --dry-run -Werror
    echo "Formatting: every C++ file follows .clang-format."
}

case "$mode" in
play)
    install_packages
    build
    exec "$build_dir/bin/kelvarn"
    ;;
test)
    install_packages
    build
    cd "$build_dir"
    ctest --output-on-failure -j "$jobs"
    ;;
check-format)
    install_packages
    check_format
    ;;
*) usage ;;
esac
