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
hyperfine -N --warmup 50 --runs 1000 --export-markdown /dev/stdout \
  "/bin/true" \
  "$build/bin/lexicord $word" \
  "wn $word -synsa" \
  "aiksaurus $word" 2>/dev/null
