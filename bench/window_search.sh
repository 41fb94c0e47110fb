#!/usr/bin/env bash
# Search in a real window on a private Xvfb with the release build: a word on the last line of a
# gibibyte of log found from its start, with and without case and as a regular expression, against grep
# on the same file; F3 from one match to the next; "tout remplacer" of two million matches in 200 MiB and
# its undo; typing into 50 MiB with the search panel open against typing with it closed.
# UVAK_BENCH_GIB=0 skips the gibibyte; UVAK_BENCH_ONLY=TEXT runs only the phases whose name holds TEXT.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${UVAK_BENCH_BUILD:-$root/build/release}"
[ -x "$build/bin/uvaktext" ] || { echo "window_search.sh: $build/bin/uvaktext is missing (./uvak bench builds it)" >&2; exit 1; }
node "$root/bench/window_search_bench.mjs" "$build/bin/uvaktext"
