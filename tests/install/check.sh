#!/bin/sh
# The installed programs as a user without write access meets them:
# installs BUILD into a DESTDIR, checks the file list, renders the man
# pages, runs the programs as nobody with a fresh HOME (lookups, --help,
# the private copy the editor makes), and builds the Debian package and
# checks its files and dependencies. Run by another user than root, the
# installed tree is made read-only instead of changing user. Needs a build
# with the default database.
set -eu
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/synorama-install.XXXXXX)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
chmod 755 "$work"
fail() { echo "install check: $*" >&2; exit 1; }

# The tree, under a prefix and a DESTDIR, with nothing more or less.
DESTDIR="$work/root" cmake --install "$build" --prefix /usr/local >/dev/null
prefix="$work/root/usr/local"
(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$work/files"
diff -u "$here/files.txt" "$work/files" || fail "the installed files differ from tests/install/files.txt"
chmod -R a+rX,go-w "$work/root"

# Every man page renders without a warning.
for page in "$prefix"/share/man/man*/*; do
  warnings=$(man --warnings -l "$page" 2>&1 >/dev/null) || fail "man cannot render $page"
  [ -z "$warnings" ] || fail "man warns about $page: $warnings"
done

# The installed programs, as nobody: the shared data is found from the
# programs' own place, never written, and edited through a private copy.
home="$work/home"
mkdir "$home"
root=$([ "$(id -u)" -eq 0 ] && echo yes || echo no)
if [ "$root" = yes ]; then
  chown nobody:nogroup "$home"
  drop="setpriv --reuid nobody --regid nogroup --clear-groups"
else
  chmod -R a-w "$work/root"
  drop=""
fi
as_nobody() {
  $drop env -i HOME="$home" PATH="$prefix/bin:/usr/bin:/bin" TERM=xterm SHELL=/bin/sh "$@"
}
shared="$prefix/share/synorama"
sums() { (cd "$shared" && md5sum SYNORAMA.*); }
before=$(sums)

as_nobody lexicord happy </dev/null >"$work/out" || fail "lexicord happy failed"
grep -qx 'HAPPY:' "$work/out" || fail "lexicord happy printed: $(cat "$work/out")"
for program in synorama lexicord synodb; do
  as_nobody "$program" --help </dev/null >"$work/out" || fail "$program --help failed"
  grep -q '^usage: ' "$work/out" || fail "$program --help printed no usage"
  as_nobody "$program" --version </dev/null | grep -q "^$program [0-9]" || fail "$program --version"
done
as_nobody synodb check "$shared" </dev/null || fail "the installed database is broken"
as_nobody synorama /U </dev/null >"$work/out" || fail "synorama /U failed"
grep -q 'Synorama is not resident in memory.' "$work/out" || fail "synorama /U printed: $(cat "$work/out")"
# No HOME, and an XDG_DATA_HOME that is no absolute path: the shared data all the same.
$drop env -i PATH="$prefix/bin:/usr/bin:/bin" lexicord happy </dev/null | grep -qx 'HAPPY:' || fail "lexicord without HOME"
as_nobody env XDG_DATA_HOME=relative/dir lexicord happy </dev/null | grep -qx 'HAPPY:' ||
  fail "lexicord with a relative XDG_DATA_HOME"

[ -z "$(ls -A "$home")" ] || fail "lookups wrote into HOME: $(ls -A "$home")"

# The editor on a terminal (tmux's): the shared database is copied first,
# then the copy changes.
tmux_nobody() { as_nobody env TMUX_TMPDIR="$home" tmux -f /dev/null "$@"; }
wait_until() {  # a generous limit, not a timing
  tries=0
  until "$@"; do
    tries=$((tries + 1))
    [ "$tries" -lt 300 ] || return 1
    sleep 0.1
  done
}
shows() { tmux_nobody capture-pane -p -t editor 2>/dev/null | grep -q "$1"; }
ended() { ! tmux_nobody has-session -t editor 2>/dev/null; }
tmux_nobody new-session -d -s editor -x 80 -y 25 "lexicord 2>$home/editor.err"
wait_until shows 'Enter Word to Search For' || fail "the editor did not start"
tmux_nobody send-keys -t editor happy Enter
wait_until shows 'HAPPY:' || fail "the editor did not find HAPPY"
tmux_nobody send-keys -t editor a
wait_until shows 'Enter Synonym to Add' || fail "no Add a Synonym dialog"
tmux_nobody send-keys -t editor smile Enter
gone() { ! shows 'Enter Synonym to Add'; }
wait_until gone || fail "the synonym was not added: $(tmux_nobody capture-pane -p -t editor)"
tmux_nobody send-keys -t editor q
wait_until ended || fail "the editor did not end"
cp "$home/editor.err" "$work/editor"
private="$home/.local/share/synorama"
grep -q "editing a private copy in $private/" "$work/editor" || fail "the editor did not say it copies"
[ "$(stat -c %a "$private")" = 700 ] || fail "the private directory is not mode 0700"
grep -q 'HAPPY (A) SMILE' "$private/SYNORAMA.MOD" || fail "the change is not in the private log"
as_nobody lexicord happy </dev/null | grep -qx '   SMILE' || fail "lookups do not read the private copy"
[ "$(sums)" = "$before" ] || fail "the shared files were written"
[ ! -e "$shared/SYNORAMA.MOD" ] && [ ! -e "$prefix/bin/SYNORAMA.CFG" ] || fail "files were created in a shared place"
if [ "$root" = yes ] && "$prefix/bin/lexicord" happy </dev/null | grep -qx "   SMILE"; then
  fail "another user sees the private copy"
fi

# The Debian package: the same files under /usr, dependencies from the binaries.
rm -f "$build"/synorama_*.deb
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || fail "cpack failed: $(cat "$work/cpack.log")"
deb=$(ls "$build"/synorama_*.deb)
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | sort >"$work/debfiles"
diff -u "$here/files.txt" "$work/debfiles" || fail "the package's files differ from tests/install/files.txt"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libvterm0 libseccomp2; do
  echo "$depends" | grep -q "$library" || fail "the package does not depend on $library: $depends"
done
dpkg-deb -f "$deb" Version | grep -qx '[0-9.]*-1' || fail "the package version is $(dpkg-deb -f "$deb" Version)"
echo "install check: $(wc -l <"$work/files") files installed and packaged in $(basename "$deb")"
