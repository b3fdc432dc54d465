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

echo "==> Running the tests"
ctest --test-dir build --output-on-failure --timeout 300
