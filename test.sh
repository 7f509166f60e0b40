#!/bin/sh
# Sets up a fresh Debian 12 machine and runs every test: the normal build
# with its install and package, the address+undefined sanitizer build, and
# a short run of each fuzzer.
set -eu
cd "$(dirname "$0")"
scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
# Installed into a DESTDIR and run as another user; the Debian package.
tests/install/check.sh build

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSYNORAMA_SANITIZE=ON \
  -DSYNORAMA_DEFAULT_DATABASE=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSYNORAMA_FUZZ=ON \
  -DSYNORAMA_DEFAULT_DATABASE=OFF >/dev/null
cmake --build build-fuzz -j "$jobs"
tests/fuzz/run.sh build-fuzz
