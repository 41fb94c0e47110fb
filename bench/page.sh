#!/usr/bin/env bash
# Runs the page benchmarks (bench/page_*.mjs) in Chromium against the release build's uvaktext-headless.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
headless="${UVAK_HEADLESS:-}"
for candidate in "$root/build/release/bin/uvaktext-headless" "$root/build/bin/uvaktext-headless"; do
  [ -n "$headless" ] && break
  [ -x "$candidate" ] && headless="$candidate"
done
[ -f "$root/editor/ui/dist/index.html" ] || (cd "$root/editor/ui" && npm run --silent build)
for bench in "$root"/bench/page_*.mjs; do
  UVAK_HEADLESS="$headless" node "$bench"
done
