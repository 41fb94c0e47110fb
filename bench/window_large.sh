#!/usr/bin/env bash
# Large files in a real window on a private Xvfb with the release build: a gibibyte of log opened,
# typed into, saved and closed (time, longest pause, memory); 200 MiB opened against the plain editor
# page of window_baseline, and every match of a word replaced in it; lines of 10 and 100 MiB with
# wrapping on and off. UVAK_BENCH_GIB=0 skips the gibibyte; UVAK_BENCH_ONLY=TEXT runs only the phases
# whose name holds TEXT.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${UVAK_BENCH_BUILD:-$root/build/release}"
for program in "$build/bin/uvaktext" "$build/bench/window_baseline"; do
  [ -x "$program" ] || { echo "window_large.sh: $program is missing (./uvak bench builds it)" >&2; exit 1; }
done
node "$root/bench/window_large_bench.mjs" "$build/bin/uvaktext" "$build/bench/window_baseline"
