#!/bin/sh
# Sets up a fresh Debian 12 machine and builds both programs, the database tool,
# the default English thesaurus and its configuration into build/bin/.
set -eu
cd "$(dirname "$0")"
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
echo
echo "Built into $(pwd)/build/bin:"
ls build/bin
echo "Try: build/bin/lexicord happy"
