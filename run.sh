#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default

app=build/src/app/tavrin-video-downloader
if [ -x "$app" ]; then
  exec "$app" "$@"
fi
echo "Built the engine and its tests; the application window is not part of this build yet."
