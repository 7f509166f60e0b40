#!/bin/sh
# Whole-process lookup of one word: lexicord against the WordNet browser and
# another thesaurus, with /bin/true as the floor of starting a process.
# Usage: bench/compare_lookup.sh [build-directory] [word]
set -eu
build="${1:-build}"
word="${2:-happy}"
missing=""
for p in hyperfine wordnet aiksaurus; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing </dev/null
fi
"$build/bin/lexicord" "$word" >/dev/null
json="$(mktemp)"
trap 'rm -f "$json"' EXIT
# wn exits with the number of senses it found, so exit codes are ignored.
hyperfine -N -i --warmup 50 --runs "${RUNS:-1000}" --export-json "$json" \
  "/bin/true" \
  "$build/bin/lexicord $word" \
  "wn $word -synsa" \
  "aiksaurus $word" >/dev/null 2>&1
# Medians, and each against lexicord and against the floor of /bin/true.
awk -v RS='"command"' 'NR > 1 {
    match($0, /"median": *[0-9.e-]+/); m = substr($0, RSTART, RLENGTH); sub(/.*: */, "", m)
    split($0, q, "\""); name[NR] = q[2]; median[NR] = m * 1000
  }
  END {
    for (i = 2; i <= NR; i++) if (name[i] ~ /lexicord/) lex = median[i]
    printf "%-34s %10s %14s %14s\n", "command", "median ms", "lexicord/this", "minus true ms"
    for (i = 2; i <= NR; i++)
      printf "%-34s %10.3f %14.2f %14.3f\n", name[i], median[i], lex / median[i], median[i] - median[2]
  }' "$json"
