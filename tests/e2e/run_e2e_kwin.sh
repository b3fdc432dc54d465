#!/usr/bin/env bash
# End-to-end on a real KWin (Plasma's compositor) on its virtual backend, with a session bus of
# its own: a native Wayland window (Qt's) titled "Work — Inbox" that sends a link through
# xdg-open, as Plasma's does (kde-open5 on Plasma 5, kde-open on Plasma 6; both look the
# link's opener up through KIO, which knows the user's applications by the desktop's menu:
# the Frameworks' own on Plasma 5, plasma-workspace's on Plasma 6), Corvane on Qt's Wayland platform, the stand-in Chrome,
# and Return typed into the prompt through KWin's fake input. Exits 77 (skipped) where KWin or
# Plasma's link opener is missing, or KWin doesn't start.
# Usage: run_e2e_kwin.sh <corvane> <titled_window> <virtual_keyboard>
set -euo pipefail

E2E_WITHOUT_X=1
here="$(dirname "$0")"
source "$here/harness.sh" "$1"
require_programs kwin_wayland xdg-open dbus-daemon dbus-monitor dbus-send
source "$here/wayland_session.sh"
titled_window="$2"
virtual_keyboard="$3"

test_bus session
export DBUS_SESSION_BUS_ADDRESS="$bus_address"
# KWin runs from a copy of its program: the installed one carries file capabilities, which a
# start without them may be refused for. Fake input is for clients KWin trusts: in a test
# session, every client.
cp "$(command -v kwin_wayland)" "$work/kwin_wayland"
# KWin's version is the session's, as startplasma exports it.
plasma=$("$work/kwin_wayland" --version 2>/dev/null | sed -n 's/^kwin \([0-9]*\)\..*/\1/p')
[ -n "$plasma" ] || { echo "SKIP: kwin_wayland's version is unknown"; exit 77; }
if [ "$plasma" -ge 6 ]; then
  require_programs kde-open
  [ -f /etc/xdg/menus/plasma-applications.menu ] || { echo "SKIP: Plasma's menu (plasma-workspace) is not installed"; exit 77; }
  menu_prefix=plasma-
else
  require_programs kde-open5
  menu_prefix=
fi
# No window decorations of KWin's: the themes it finds need Plasma's QML, which a bare KWin lacks
# (its windows then fail as they open); clients draw their own.
printf '[org.kde.kdecoration2]\nNoPlugin=true\n' >"$XDG_CONFIG_HOME/kwinrc"
env -u XDG_DATA_DIRS QT_QPA_PLATFORM=offscreen KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
  "$work/kwin_wayland" --virtual --width 1280 --height 800 --socket wayland-kwin >"$work/kwin.log" 2>&1 &
session_pids+=($!)
for _ in $(seq 300); do
  [ -S "$XDG_RUNTIME_DIR/wayland-kwin" ] && bus_has "$DBUS_SESSION_BUS_ADDRESS" org.kde.KWin && break
  kill -0 "${session_pids[-1]}" 2>/dev/null || { echo "SKIP: kwin_wayland did not start: $(tail -n 5 "$work/kwin.log")"; exit 77; }
  sleep 0.1
done
bus_has "$DBUS_SESSION_BUS_ADDRESS" org.kde.KWin || { echo "SKIP: kwin_wayland did not start"; exit 77; }
export WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/wayland-kwin" XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE
export KDE_SESSION_VERSION=$plasma XDG_MENU_PREFIX=$menu_prefix KDE_FULL_SESSION=true QT_QPA_PLATFORM=wayland LANG=C.UTF-8

# Corvane's script in KWin tells it which window has the focus, by calls on the bus.
follow_focus "type='method_call',interface='com.nerlo.corvane.Windows',member='windowActivated'" 4
printf '[Desktop Entry]\nType=Application\nName=Titled Window\nExec=%s\n' "$titled_window" \
  >"$XDG_DATA_HOME/applications/titled_window.desktop"
plug_keyboard kwin

check_title_and_app_rule titled_window.desktop
echo "PASS"
