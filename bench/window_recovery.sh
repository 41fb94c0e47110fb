#!/usr/bin/env bash
# Typing into a 50 MiB file in a real window on a private Xvfb with the release build: the bytes the
# recovery copy writes per key (the journal's growth and what the kernel counts for the process), and the
# page's longest pause while typing, against the same typing with the recording off.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${UVAK_BENCH_BUILD:-$root/build/release}"
[ -x "$build/bin/uvaktext" ] || { echo "window_recovery.sh: $build/bin/uvaktext is missing (./uvak bench builds it)" >&2; exit 1; }
node "$root/bench/window_recovery_bench.mjs" "$build/bin/uvaktext"
