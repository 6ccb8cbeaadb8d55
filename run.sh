#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake --preset default >/dev/null
# Only the program and what it loads; ./test.sh builds the tests and benchmarks.
cmake --build --preset app

exec build/src/app/tavrin-video-downloader "$@"
