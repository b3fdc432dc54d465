#!/usr/bin/env bash
# Builds the .deb from a finished build folder and checks what a Debian system gets from it:
# the programs and the Wayland plug-in, the desktop entry that takes http and https links, the icon, the metainfo and
# the manual page, the marker that leaves updates to the package manager, and dependencies apt
# can resolve.
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "check_deb: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb="$(ls "$work"/corvane_*.deb 2>/dev/null | head -n1)"
[ -n "$deb" ] || fail "no corvane_*.deb was made"
echo "check_deb: built $(basename "$deb")"

[ "$(dpkg-deb -f "$deb" Package)" = corvane ] || fail "the package is not called corvane"
depends="$(dpkg-deb -f "$deb" Depends)"
needed_packages=(libqt6widgets6 libplist)
# Qt's plugins, loaded at run time: the packages that hold them on this system (the SVG ones
# moved to qt6-svg-plugins in Debian 13; without them the tray icon is blank).
qt_plugins="$(dirname "$(dpkg-query -L libqt6core6t64 libqt6core6 2>/dev/null | grep -m1 '/libQt6Core\.so\.6$')")/qt6/plugins"
for plugin in platforms/libqxcb.so platforms/libqwayland-generic.so imageformats/libqsvg.so iconengines/libqsvgicon.so; do
  owner="$(dpkg-query -S "$qt_plugins/$plugin" 2>/dev/null | sed -n '1s/[:,].*//p')"
  [ -n "$owner" ] || fail "no package here holds Qt's $plugin"
  needed_packages+=("$owner")
done
# Only a build with an update feed carries the updater, and with it the network stack, libsodium
# and libarchive; one without (a distribution's, updated by its package manager) needs none.
if grep -q '^CORVANE_UPDATE_FEED_BASE:STRING=https' "$build/CMakeCache.txt"; then
  needed_packages+=(libqt6network6 libsodium23 libarchive13)
else
  for unneeded in libqt6network6 libsodium23 libarchive13; do
    grep -q "$unneeded" <<<"$depends" && fail "Depends names $unneeded, which a build without a feed never loads: $depends"
  done
fi
for needed in "${needed_packages[@]}"; do
  grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

contents="$(dpkg-deb -c "$deb" | awk '{print $6}')"
for file in ./usr/bin/corvane ./usr/libexec/corvane/corvane-app ./usr/libexec/corvane/corvane-wayland.so \
            ./usr/share/applications/corvane.desktop \
            ./usr/share/icons/hicolor/scalable/apps/corvane.svg ./usr/share/corvane/installation \
            ./usr/share/metainfo/com.nerlo.corvane.metainfo.xml ./usr/share/man/man1/corvane.1 \
            ./usr/share/gnome-shell/extensions/corvane-windows@nerlo.com/metadata.json \
            ./usr/share/gnome-shell/extensions/corvane-windows@nerlo.com/extension.js; do
  grep -qx "$file" <<<"$contents" || fail "the package lacks $file"
done
# Nothing of the build machine or the tests goes into the package: no test or bench program,
# no release tool, no path of the build folder or the source tree.
source_root="$(cd "$(dirname "$0")/../.." && pwd)"
build_root="$(cd "$build" && pwd)"
if grep -E '_tests$|/bench|corvane-sign-update' <<<"$contents" \
   || grep -F -e "$source_root" -e "$build_root" <<<"$contents"; then
  fail "the package carries files it should not"
fi

dpkg-deb -x "$deb" "$work/unpacked"
# The GNOME Shell extension is in the form this system's Shell loads: an ES module from 45 on.
extension="$work/unpacked/usr/share/gnome-shell/extensions/corvane-windows@nerlo.com"
if command -v gnome-shell >/dev/null; then
  shell="$(gnome-shell --version | sed -n 's/^GNOME Shell \([0-9]*\).*/\1/p')"
  grep -q "\"$shell\"" "$extension/metadata.json" \
    || fail "the extension is not for this system's GNOME Shell $shell: $(cat "$extension/metadata.json")"
  if [ "$shell" -ge 45 ]; then
    grep -q '^export default class' "$extension/extension.js" || fail "GNOME Shell $shell loads only an ES module"
  else
    grep -q '^export ' "$extension/extension.js" && fail "GNOME Shell $shell can't load an ES module"
  fi
fi
[ "$(cat "$work/unpacked/usr/share/corvane/installation")" = package ] \
  || fail "a packaged copy must leave updates to the package manager"
entry="$work/unpacked/usr/share/applications/corvane.desktop"
grep -q '^MimeType=.*x-scheme-handler/http;' "$entry" || fail "the entry does not take http links"
grep -q '^MimeType=.*x-scheme-handler/https;' "$entry" || fail "the entry does not take https links"
grep -q '^Exec=corvane %U$' "$entry" || fail "the entry does not start corvane with the links"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "the desktop entry is not valid"
fi
[ -x "$work/unpacked/usr/bin/corvane" ] || fail "/usr/bin/corvane is not executable"

# Whether apt can install it here, with the dependencies it names (simulated: nothing changes).
if [ -n "$(ls /var/lib/apt/lists/*_Packages* 2>/dev/null | head -n1)" ]; then
  apt-get install --simulate -q "$deb" >"$work/apt.log" 2>&1 \
    || { cat "$work/apt.log" >&2; fail "apt cannot install the package"; }
  echo "check_deb: apt can install it"
else
  echo "check_deb: no apt package lists here; skipped the install simulation"
fi
echo "check_deb: ok"
