#!/usr/bin/env bash
# Builds Corvane and runs every test.
# Installs the Debian packages it needs first (apt-get; through sudo when not root).
set -euo pipefail
cd "$(dirname "$0")/.."

echo "==> Checking build and test dependencies"
scripts/install-deps.sh

echo "==> Configuring the build in ./build (Ninja, warnings as errors)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_WERROR=ON

echo "==> Building"
cmake --build build

# Side by side: each test has its own display, runtime folder and sockets. At most six at once,
# so the compositors' and browsers' runs keep their timing on a small machine.
jobs="$(nproc)"
[ "$jobs" -gt 6 ] && jobs=6
echo "==> Running the tests ($jobs at a time)"
ctest --test-dir build --output-on-failure --timeout 300 -j "$jobs"

# The parsers of what other programs write, fuzzed briefly under ASan and UBSan (fuzz/). Clang 19,
# as Debian 12's default clang 14 cannot compile the C++ library's std::expected.
echo "==> Fuzzing: configuring ./build-fuzz with clang (libFuzzer, ASan, UBSan)"
CC=clang-19 CXX=clang++-19 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_WERROR=ON -DCORVANE_BUILD_FUZZERS=ON -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=OFF

echo "==> Fuzzing: building the fuzz targets"
cmake --build build-fuzz --target corvane_fuzzers

echo "==> Fuzzing: replaying the inputs that once crashed, then 20 seconds per target"
fuzz/run_fuzzers.sh build-fuzz 20

# The same code on Debian 13 (Qt 6.8, GCC 14, libplist 2.6, KWin 6, GNOME Shell 48, Sway 1.10):
# built and tested in a chroot of its own (scripts/debian13.sh), kept between runs.
echo "==> Debian 13: the unit, compositor and package tests in a chroot"
scripts/debian13.sh test
