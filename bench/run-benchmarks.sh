#!/bin/sh
# Builds and runs the benchmarks and prints one table: each figure beside its peer and their ratio.
#   bench/run-benchmarks.sh [--build FOLDER] [--only rules|solver|drawing|startup|idle|sound|installer|silent|setup] [--help for the rest]
set -eu
exec python3 "$(dirname "$0")/run_benchmarks.py" "$@"
