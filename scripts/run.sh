#!/usr/bin/env bash
# Builds Corvane and starts it.
# Installs the Debian packages it needs first (apt-get; through sudo when not root).
set -euo pipefail
cd "$(dirname "$0")/.."

echo "==> Checking build dependencies"
scripts/install-deps.sh

echo "==> Configuring the build in ./build (Ninja)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Only what runs: the client, the application and its Wayland plug-in (scripts/test.sh builds
# the tests and benchmarks too).
echo "==> Building Corvane"
cmake --build build --target corvane corvane-app corvane-wayland

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "==> No desktop session (DISPLAY is not set): Corvane needs one to show its prompt." >&2
  exit 1
fi
# corvane hands over to a Corvane that already runs (and then ends at once), else becomes it.
echo "==> Starting Corvane, or handing the links given here to the one that runs (Ctrl+C quits a Corvane started here)"
exec build/src/app/corvane "$@"
