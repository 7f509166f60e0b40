#!/bin/sh
# Installs the Debian packages the build and the tests need, and nothing else.
# Safe to run again: only missing packages are fetched.
set -eu

packages="g++ cmake make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
libvterm-dev libseccomp-dev clang libclang-rt-14-dev tmux
wordnet-base wordnet-sense-index scowl wamerican-small wamerican wamerican-large
fortunes debian-faq debian-reference-en
python3 man-db groff-base dpkg-dev file vim"

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends $missing </dev/null
