#!/usr/bin/env bash
# End-to-end on a real GNOME Shell, headless on a virtual monitor, with a session and a system
# bus of its own: Corvane's Shell extension installed and turned on before the Shell starts, a
# native Wayland window (Qt's) titled "Work — Inbox" that sends a link through xdg-open (GLib's
# gio there), Corvane on Qt's Wayland platform, the stand-in Chrome, and Return typed into the
# prompt through Mutter's remote desktop. Exits 77 (skipped) where the Shell is missing or can't
# start.
# Usage: run_e2e_gnome.sh <corvane> <titled_window> <virtual_keyboard> <corvane-gnome-extension>
set -euo pipefail

E2E_WITHOUT_X=1
here="$(dirname "$0")"
source "$here/harness.sh" "$1"
require_programs gnome-shell gio xdg-open dbus-daemon dbus-monitor dbus-send
source "$here/wayland_session.sh"
titled_window="$2"
virtual_keyboard="$3"
install_gnome_extension="$4"

# The extension as "Turn On…" leaves it for the next log-in: installed, and named among the
# enabled ones in the user's settings (a key file here, read by the Shell's GSettings).
major="$(gnome-shell --version | awk '{ split($3, v, "."); print v[1] }')"
"$install_gnome_extension" "$XDG_DATA_HOME/gnome-shell/extensions" "$major" || fail "the extension could not be installed"
mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
printf "[org/gnome/shell]\nenabled-extensions=['corvane-windows@nerlo.com']\n" \
  >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"

test_bus system
system_bus="$bus_address"
test_bus session
export DBUS_SESSION_BUS_ADDRESS="$bus_address"
env -u XDG_DATA_DIRS DBUS_SYSTEM_BUS_ADDRESS="$system_bus" GSETTINGS_BACKEND=keyfile \
  gnome-shell --headless --wayland --no-x11 --virtual-monitor 1280x800 --wayland-display wayland-gnome \
  >"$work/shell.log" 2>&1 &
session_pids+=($!)
for _ in $(seq 600); do
  bus_has "$DBUS_SESSION_BUS_ADDRESS" org.gnome.Shell && break
  kill -0 "${session_pids[-1]}" 2>/dev/null || { echo "SKIP: gnome-shell did not start: $(tail -n 5 "$work/shell.log")"; exit 77; }
  sleep 0.1
done
bus_has "$DBUS_SESSION_BUS_ADDRESS" org.gnome.Shell || { echo "SKIP: gnome-shell did not start"; exit 77; }

# The Shell opens its overview as it finishes starting, where no window has the focus: it is
# closed, as a user would, until it stays closed.
overview() { # [true|false]
  if [ -n "${1:-}" ]; then
    dbus-send --bus="$DBUS_SESSION_BUS_ADDRESS" --print-reply --dest=org.gnome.Shell /org/gnome/Shell \
      org.freedesktop.DBus.Properties.Set string:org.gnome.Shell string:OverviewActive "variant:boolean:$1"
  else
    dbus-send --bus="$DBUS_SESSION_BUS_ADDRESS" --print-reply --dest=org.gnome.Shell /org/gnome/Shell \
      org.freedesktop.DBus.Properties.Get string:org.gnome.Shell string:OverviewActive
  fi
}
closed_for=0
for _ in $(seq 60); do
  overview false >/dev/null 2>&1 || true
  sleep 0.5
  if overview 2>/dev/null | grep -q 'boolean false'; then closed_for=$((closed_for + 1)); else closed_for=0; fi
  [ "$closed_for" -ge 3 ] && break
done
[ "$closed_for" -ge 3 ] || fail "the Shell's overview did not close"

export WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/wayland-gnome" XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
export QT_QPA_PLATFORM=wayland LANG=C.UTF-8

# Corvane's extension tells it which window has the focus, by signals on the bus.
follow_focus "type='signal',interface='com.nerlo.corvane.FocusedWindow',member='Changed'" 3
printf '[Desktop Entry]\nType=Application\nName=Titled Window\nExec=%s\n' "$titled_window" \
  >"$XDG_DATA_HOME/applications/titled_window.desktop"
plug_keyboard mutter

check_title_and_app_rule titled_window.desktop
check_held_modifier titled_window.desktop
echo "PASS"
