#!/usr/bin/env bash
# Installs the Debian packages Corvane needs to build, test and run.
# Does nothing when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev libqt6svg6 qcoro-qt6-dev
  qt6-wayland-dev qt6-wayland-dev-tools wayland-protocols libwayland-dev
  libplist++-dev libplist-dev
  libgtest-dev libbenchmark-dev
  libsodium-dev libarchive-dev
  libicu-dev libx11-dev libxres-dev libxcb1-dev libxkbcommon-dev libxkbcommon-x11-dev libsystemd-dev
  xvfb xauth x11-utils x11-xkb-utils xdotool xterm openbox fonts-dejavu-core xdg-utils libglib2.0-bin
  sway foot wtype qt6-wayland python3 kwin-wayland dbus-daemon dbus-bin gnome-shell
  plasma-wayland-protocols kde-cli-tools qtwayland5
  openssl dpkg-dev file appstream man-db groff-base qtxdg-tools strace
  chromium firefox-esr libsqlite3-dev sqlite3
  at-spi2-core python3-pyatspi
  clang-19 libclang-rt-19-dev llvm-19
)
# Plasma 6 dropped the KDE Frameworks' own menu: KIO (kde-open) knows the user's applications,
# and so the default browser, only through the menu that plasma-workspace installs.
. /etc/os-release
# Debian 13 moved Qt's SVG plugins (the tray icon's) out of libqt6svg6.
if [ "${VERSION_ID%%.*}" -ge 13 ] 2>/dev/null; then
  packages+=(plasma-workspace qt6-svg-plugins)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all build and test packages are already installed."
  exit 0
fi

echo "install-deps: installing Debian packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
else
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
