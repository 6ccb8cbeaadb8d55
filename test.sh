#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
# QtWebEngine refuses to start as root with its sandbox on (CI runs as root).
export QTWEBENGINE_DISABLE_SANDBOX=1

cmake --preset default >/dev/null
cmake --build --preset default
# Bounded libFuzzer runs of the output-line parsers (their own clang build); skipped when only a subset of
# tests is asked for.
if [ $# -eq 0 ]; then
  tests/fuzz/run-fuzzers.sh
fi
ctest --preset default -j "$(nproc)" "$@"
