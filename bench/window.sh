#!/usr/bin/env bash
# Window benchmarks on a private Xvfb with the release build: start to first frame against a minimal
# WebKitGTK window, hand-off of a second launch, and a 50 MiB file opened, typed into and saved against
# that window holding a plain editor page (bundled from editor/ui/node_modules at each run).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${UVAK_BENCH_BUILD:-$root/build/release}"
for program in "$build/bin/uvaktext" "$build/bench/window_baseline"; do
  [ -x "$program" ] || { echo "window.sh: $program is missing (./uvak bench builds it)" >&2; exit 1; }
done
node "$root/bench/window_bench.mjs" "$build/bin/uvaktext" "$build/bench/window_baseline"
