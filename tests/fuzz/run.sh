#!/bin/sh
# Runs each fuzzer briefly from a small seed corpus. Any crash fails the run.
# A fuzzer with a seed directory of its own (seeds/<fuzzer>/) starts from it;
# database_fuzz takes the loose seeds until they have a directory too.
set -eu
build="$1"
seconds="${FUZZ_SECONDS:-20}"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

run() {
  name="$1"
  seeds="$2"
  corpus="$work/$name"
  mkdir -p "$corpus"
  cp "$seeds"/* "$corpus"/ 2>/dev/null || true
  echo "== $name"
  # The fuzzer's own status decides: a crash, a leak or a timeout fails the run.
  if "$build"/bin/"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$corpus" >"$work/$name.log" 2>&1; then
    tail -n 12 "$work/$name.log"
  else
    tail -n 60 "$work/$name.log"
    echo "FAILED: $name"
    failed=1
  fi
}
failed=0
artifacts="$build/fuzz-artifacts"  # a crashing input stays here to be replayed
mkdir -p "$artifacts"

if [ ! -d "$here/seeds/database_fuzz" ]; then
  mkdir -p "$work/loose"
  find "$here/seeds" -maxdepth 1 -type f -exec cp {} "$work/loose"/ \;
  run database_fuzz "$work/loose"
fi
for dir in "$here"/seeds/*/; do
  [ -d "$dir" ] || continue
  run "$(basename "$dir")" "$dir"
done
exit "$failed"
