#!/bin/sh
# Runs the real synorama in tmux over a program whose output is hostile,
# while the window is resized in storms (down to 1 x 1) and the hot key is
# pressed throughout; then checks that the session is alive, the pop-up
# still works and the relay's sanitizer found nothing.
#
#   tests/soak/hostile_session.sh BUILD_DIR DATA_DIR [SECONDS]
#
# BUILD_DIR holds bin/synorama (a sanitizer build shows most); DATA_DIR holds
# a database (build/bin of a normal build).
set -eu
build="$(cd "$1" && pwd)"
data="$(cd "$2" && pwd)/"
seconds="${3:-600}"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
socket="$work/tmux"
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

cat > "$work/shell" <<SHELL
#!/bin/sh
python3 "$here/hostile_output.py" $seconds
exec /bin/sh
SHELL
chmod +x "$work/shell"

# The pane outlives the relay, so an ending is seen and its status kept.
tmux -S "$socket" -f /dev/null new-session -d -x 100 -y 30 \
  "env SHELL=$work/shell PS1='sh$ ' ENV= ASAN_OPTIONS=log_path=$work/asan:detect_leaks=0 \
   UBSAN_OPTIONS=log_path=$work/ubsan $build/bin/synorama /DATA-$data; \
   echo \$? > $work/ended; exec sleep 100000"
sleep 1
relay=$(pgrep -P "$(tmux -S "$socket" list-panes -F '#{pane_pid}')" -f bin/synorama)
ended() { echo "FAIL: the relay ended with status $(cat "$work/ended" 2>/dev/null)"; ls "$work"; exit 1; }

# The relay's confined child: its screen copy.
copy_of() {
  for child in $(pgrep -P "$relay" || true); do
    if grep -q '^Seccomp:.2' "/proc/$child/status" 2>/dev/null; then echo "$child"; fi
  done
  return 0
}
end=$(( $(date +%s) + seconds ))
popups=0
copies=0
last_copy=$(copy_of)
while [ "$(date +%s)" -lt "$end" ]; do
  case $(( $(od -An -N1 -tu1 /dev/urandom) % 4 )) in
    0) tmux -S "$socket" resize-window -x $(( $(od -An -N1 -tu1 /dev/urandom) % 200 + 1 )) \
         -y $(( $(od -An -N1 -tu1 /dev/urandom) % 60 + 1 )) ;;
    1) tmux -S "$socket" resize-window -x 1 -y 1 ;;
    *) tmux -S "$socket" send-keys C-F12; sleep 0.2
       tmux -S "$socket" send-keys Escape; sleep 0.1
       tmux -S "$socket" send-keys Enter; popups=$((popups + 1)) ;;
  esac
  sleep 0.1
  kill -0 "$relay" 2>/dev/null || ended
  copy=$(copy_of)
  if [ -n "$copy" ] && [ "$copy" != "$last_copy" ]; then copies=$((copies + 1)); last_copy=$copy; fi
done

tmux -S "$socket" resize-window -x 100 -y 30
sleep 2
tmux -S "$socket" send-keys Enter 'clear' Enter; sleep 0.5
tmux -S "$socket" send-keys 'happy'; sleep 0.3
tmux -S "$socket" send-keys C-F12; sleep 1
screen=$(tmux -S "$socket" capture-pane -p)
tmux -S "$socket" send-keys Escape
status=0
kill -0 "$relay" 2>/dev/null || { echo "FAIL: the relay ended"; status=1; }
echo "$screen" | grep -qi 'glad' || { echo "FAIL: no pop-up over happy at the end"; echo "$screen"; status=1; }
if ls "$work"/asan* "$work"/ubsan* >/dev/null 2>&1; then
  echo "FAIL: sanitizer findings:"; cat "$work"/asan* "$work"/ubsan* 2>/dev/null | head -60; status=1
fi
echo "hostile session: ${seconds}s, $popups hot keys, $copies screen copies replaced, relay alive: $([ $status -eq 0 ] && echo yes || echo see above)"
exit $status
