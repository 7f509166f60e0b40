#!/bin/sh
# Share of the words of some prose that a thesaurus text file holds: every
# run of letters, hyphens and apostrophes counts, as the pop-up would take
# it from the screen, with quotes and dashes around it trimmed.
#   tools/wordnet/prose_coverage.sh build/tools/wordnet/thesaurus.txt FILE...
set -eu
[ $# -ge 2 ] || { echo "usage: $0 THESAURUS.txt PROSE-FILE..." >&2; exit 2; }
thesaurus=$1
shift
for prose in "$@"; do
  LC_ALL=C awk -v name="$prose" '
    NR == FNR { sub(/:.*/, ""); known[$0] = 1; next }
    {
      gsub(/[^A-Za-z'"'"'-]+/, " ")
      for (i = 1; i <= NF; ++i) {
        word = tolower($i)
        sub(/^['"'"'-]+/, "", word)
        sub(/['"'"'-]+$/, "", word)
        if (word == "") continue
        total++
        if (word in known) found++
      }
    }
    END { printf "%-40s %5.1f%% of %d words\n", name, total ? 100 * found / total : 0, total }
  ' "$thesaurus" "$prose"
done
