#!/usr/bin/env bash
# Builds Corvane and starts it.
# Installs the Debian packages it needs first (apt-get; through sudo when not root).
set -euo pipefail
cd "$(dirname "$0")/.."

echo "==> Checking build dependencies"
scripts/install-deps.sh

echo "==> Configuring the build in ./build (Ninja)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "==> Building"
cmake --build build

if [ -x build/src/app/corvane ]; then
  echo "==> Starting Corvane"
  exec build/src/app/corvane "$@"
fi
echo "==> Built the libraries, tests and benchmarks. The Corvane application itself is not part"
echo "    of the code yet, so there is nothing to start; run scripts/test.sh to run the tests."
