#!/bin/sh
# Runs each fuzzer briefly from a small seed corpus. Any crash fails the run.
set -eu
build="$1"
seconds="${FUZZ_SECONDS:-20}"
here="$(cd "$(dirname "$0")" && pwd)"
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
cp "$here"/seeds/* "$corpus"/ 2>/dev/null || true
"$build"/bin/database_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
