#!/bin/sh
# Runs each fuzzer briefly from its own small seed corpus (seeds/<name>/).
# Any crash fails the run.
set -eu
build="$1"
seconds="${FUZZ_SECONDS:-20}"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for name in database input control; do
  mkdir "$work/$name"
  cp "$here/seeds/$name"/* "$work/$name"/ 2>/dev/null || true
  echo "== ${name}_fuzz"
  status=0
  "$build/bin/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$work/$name" >"$work/$name.log" 2>&1 || status=$?
  tail -n 12 "$work/$name.log"
  if [ "$status" -ne 0 ]; then
    echo "${name}_fuzz failed with status $status"
    exit "$status"
  fi
done
