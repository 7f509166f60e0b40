#!/bin/sh
# Runs each fuzzer briefly from its own small seed corpus (seeds/<fuzzer>/).
# Any crash fails the run; the input that crashed stays under the build.
set -eu
build="$1"
seconds="${FUZZ_SECONDS:-20}"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
failed=0

for dir in "$here"/seeds/*/; do
  name="$(basename "$dir")"
  corpus="$work/$name"
  mkdir -p "$corpus"
  cp "$dir"/* "$corpus"/ 2>/dev/null || true
  echo "== $name"
  # The fuzzer's own status decides: a crash, a leak or a timeout fails the run.
  if "$build/bin/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$corpus" >"$work/$name.log" 2>&1; then
    tail -n 12 "$work/$name.log"
  else
    tail -n 60 "$work/$name.log"
    echo "FAILED: $name"
    failed=1
  fi
done
exit "$failed"
