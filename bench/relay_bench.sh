#!/bin/sh
# The relay against script and tmux, side by side in one run: throughput of
# cat over 50 MB of coloured text, latency added to a typed key, hot key to
# drawn window, and resident memory at 80 x 25 and 200 x 50.
#   bench/relay_bench.sh [build directory]
set -eu
build=${1:-build}
probe=$build/bench/relay_probe
echo_program=$build/bench/relay_echo
relay=$build/tests/relay_demo
export XDG_DATA_HOME=/nonexistent  # the default hot key, whatever this user configured
work=$(mktemp -d)
trap 'tmux -S "$work/tmux" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT INT TERM
export SHELL=/bin/sh

# 50 MB of mixed text with colour codes, the same every run.
python3 - "$work/mixed.txt" <<'PY'
import random, sys
random.seed(1)
words = "the quick brown fox jumps over the lazy dog happy glad joyful content cheerful".split()
out, size = [], 0
while size < 50 * 1024 * 1024:
    line, n = [], 0
    while n < 70:
        w = random.choice(words)
        r = random.random()
        if r < 0.2: w = "\x1b[%d;1m%s\x1b[0m" % (random.choice([31, 32, 33, 34, 35, 36, 91, 92]), w)
        elif r < 0.25: w = "\x1b[38;2;%d;%d;%dm%s\x1b[m" % (random.randrange(256), random.randrange(256), random.randrange(256), w)
        elif r < 0.3: w = "caf\u00e9 \u2500\u2500 " + w
        line.append(w); n += len(w) + 1
    text = " ".join(line) + "\n"
    out.append(text); size += len(text.encode())
open(sys.argv[1], "w").write("".join(out))
PY

ratio() { python3 -c "print('%.2f' % ($1 / $2))"; }

# Throughput: the three run in turn, eleven rounds, so a change in the
# machine's load falls on all of them; the best and the median of each.
rounds=11
: > "$work/times"
for i in $(seq 1 $rounds); do
  s=$("$probe" throughput 25 80 -- script -q -c "cat $work/mixed.txt" /dev/null)
  r=$("$probe" throughput 25 80 -- "$relay" -- cat "$work/mixed.txt")
  t=$("$probe" throughput 25 80 -- tmux -S "$work/tmux" -f /dev/null new-session -x 80 -y 25 "cat $work/mixed.txt")
  echo "$s $r $t" >> "$work/times"
done
stat() { # column, best|median
  python3 -c "
import statistics, sys
v = [float(l.split()[$1]) for l in open('$work/times')]
print('%.3f' % (min(v) if '$2' == 'best' else statistics.median(v)))"
}
script_time=$(stat 0 best); relay_time=$(stat 1 best); tmux_time=$(stat 2 best)
script_median=$(stat 0 median); relay_median=$(stat 1 median); tmux_median=$(stat 2 median)

direct_key=$("$probe" latency 25 80 400 -- "$echo_program")
relay_key=$("$probe" latency 25 80 400 -- "$relay" -- "$echo_program")
bridged_key=$("$probe" key-events 25 80 400 -- "$relay" -- "$echo_program")
popup=$("$probe" popup 25 80 50 -- "$relay" -- "$echo_program")
# The real pop-up body on the default thesaurus, over a program showing "happy".
lookup=$(SHELL="$echo_program" "$probe" lookup 25 80 50 -- "$build/bin/synorama")

relay_rss_small=$("$probe" rss 25 80 - -- "$relay" -- "$echo_program")
relay_rss_large=$("$probe" rss 50 200 - -- "$relay" -- "$echo_program")
tmux_rss_small=$("$probe" rss 25 80 "$work/tmux" -- tmux -S "$work/tmux" -f /dev/null new-session -x 80 -y 25 "$echo_program")
tmux -S "$work/tmux" kill-server 2>/dev/null || true
tmux_rss_large=$("$probe" rss 50 200 "$work/tmux" -- tmux -S "$work/tmux" -f /dev/null new-session -x 200 -y 50 "$echo_program")

echo "Throughput, cat of 50 MB ($rounds rounds in turn; best, then median):"
echo "  script -q -c      ${script_time} s   ${script_median} s"
echo "  relay             ${relay_time} s   ${relay_median} s   ($(ratio "$relay_time" "$script_time") x script at best, $(ratio "$relay_median" "$script_median") x at the median; target <= 1.2)"
echo "  tmux              ${tmux_time} s   ${tmux_median} s   (relay is $(ratio "$relay_time" "$tmux_time") x tmux at best, $(ratio "$relay_median" "$tmux_median") x at the median; target < 1)"
echo "Latency of one typed key (median of 400):"
echo "  direct            ${direct_key} us"
echo "  through the relay ${relay_key} us   (added $(python3 -c "print('%.1f' % ($relay_key - $direct_key))") us, target < 1000)"
echo "  bridged           ${bridged_key} us   (key events written again as legacy bytes; $(python3 -c "print('%.1f' % ($bridged_key - $direct_key))") us over direct, target < 1000)"
echo "Hot key to drawn window (median of 50, test pop-up body): ${popup} us   (target < 5000)"
echo "Hot key to drawn synonyms of happy, synorama on the default thesaurus: ${lookup} us   (target < 5000)"
echo "Resident memory (the relay with its screen copy):"
echo "  80 x 25    relay ${relay_rss_small} kB, tmux server ${tmux_rss_small} kB   ($(ratio "$relay_rss_small" "$tmux_rss_small") x)"
echo "  200 x 50   relay ${relay_rss_large} kB, tmux server ${tmux_rss_large} kB   ($(ratio "$relay_rss_large" "$tmux_rss_large") x)"
