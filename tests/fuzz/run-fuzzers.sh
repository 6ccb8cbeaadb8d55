#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own build folder (only the engine and what it needs)
# and runs each one for a bounded time, seeded with the recorded yt-dlp output.
#   TAVRIN_FUZZ_SECONDS  run time per target (default 20)
#   TAVRIN_FUZZ_BUILD    build folder (default build-fuzz in the repository)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${TAVRIN_FUZZ_BUILD:-$root/build-fuzz}"
seconds="${TAVRIN_FUZZ_SECONDS:-20}"

CC=clang CXX=clang++ cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzz_transfer_lines fuzz_playlist_lines

corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
for target in fuzz_transfer_lines fuzz_playlist_lines; do
  rm -rf "${corpus:?}"/*
  # The first bytes of an input choose the fuzzer's setup; any prefix will do for the seeds.
  for seed in "$root"/tests/engine/data/*.txt "$root"/tests/fuzz/seeds/*; do
    { printf '\003\003'; cat "$seed"; } >"$corpus/$(basename "$seed")"
  done
  echo "== $target (${seconds}s)"
  log="$build/$target.log"
  if ! "$build/$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$build/$target-" -print_final_stats=1 "$corpus" >"$log" 2>&1; then
    cat "$log"
    echo "$target failed; the input that failed is in $build/$target-*" >&2
    exit 1
  fi
  grep -E '^(Done|stat::average_exec_per_sec)' "$log"
done
