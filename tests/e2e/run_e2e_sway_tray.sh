#!/usr/bin/env bash
# The tray on a real Sway with its own bar (swaybar, which hosts StatusNotifier items but draws
# no menus: it asks the item to show its own): a click on Corvane's icon opens the menu as a
# small floating window, not as a tiled one, and Escape or a click elsewhere closes it. Also:
# with the bar started after Corvane, as at many logins, the icon comes when the bar does.
# Exits 77 (skipped) where Sway or swaybar is missing.
# Usage: run_e2e_sway_tray.sh <path to the corvane executable>
set -euo pipefail

E2E_WITHOUT_X=1
here="$(dirname "$0")"
source "$here/harness.sh" "$1"
require_programs sway swaybar swaymsg dbus-daemon dbus-send foot wtype
source "$here/wayland_session.sh"

test_bus session
export DBUS_SESSION_BUS_ADDRESS="$bus_address"

source "$here/sway_session.sh"
# The bar starts a moment after Sway and Corvane, as a panel at login may: its command waits
# for a file the test writes once Corvane runs.
printf '#!/bin/sh\nwhile [ ! -e %s/bar-go ]; do sleep 0.05; done\nexec swaybar "$@"\n' "$work" >"$work/late-bar"
chmod 755 "$work/late-bar"
start_sway "$(printf 'bar {\n  position bottom\n  height 24\n  swaybar_command %s/late-bar\n}' "$work")"

# Corvane's windows as Sway holds them: "<floating|tiled> <name>" for each.
corvane_windows() {
  swaymsg -t get_tree 2>/dev/null | python3 -c '
import json, sys
def walk(node, floating):
    if node.get("pid") == int(sys.argv[1]) and node.get("type") in ("con", "floating_con"):
        print(("floating" if floating else "tiled") + " " + (node.get("name") or ""))
    for child in node.get("nodes", []): walk(child, floating)
    for child in node.get("floating_nodes", []): walk(child, True)
walk(json.load(sys.stdin), False)' "$app_pid"
}
# The items the bar hosts, as the watcher lists them ("<bus name>/<path>").
bar_items() {
  dbus-send --bus="$bus_address" --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher string:RegisteredStatusNotifierItems \
    2>/dev/null | grep -o '"[^"]*"' | tr -d '"' || true
}

# True once Corvane's windows are exactly `expected` (lines of corvane_windows), within 5 s.
windows_become() { # expected
  for _ in $(seq 50); do
    [ "$(corvane_windows)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

make_corvane_default
mkdir -p "$XDG_CONFIG_HOME/corvane"
start_corvane
echo "1. The bar starts after Corvane, and the icon comes with it."
# Long enough for Corvane to have made its icon, had it not waited for a tray.
sleep 1
touch "$work/bar-go"
item=""
for _ in $(seq 100); do
  item="$(bar_items | head -n1)"
  [ -n "$item" ] && break
  sleep 0.1
done
[ -n "$item" ] || fail "Corvane's icon never reached the bar started after it"
windows_become "" || fail "a window of Corvane's is open with the tray there: $(corvane_windows)"

echo "2. A click on the icon opens the menu floating; Escape closes it."
# swaybar answers a left click on an item with Activate at the pointer; the headless Sway has
# no pointer to click with, so the test makes the same call.
activate() {
  dbus-send --bus="$bus_address" --print-reply --dest="${item%%/*}" "/${item#*/}" \
    org.kde.StatusNotifierItem.Activate int32:1268 int32:788 >/dev/null
}
activate
windows_become "floating Corvane" || fail "the menu is not a floating window: $(corvane_windows)"
wtype -s 300 -k Escape
windows_become "" || fail "Escape left the menu open: $(corvane_windows)"

echo "3. The menu goes once another window takes the focus."
activate
windows_become "floating Corvane" || fail "Activate did not open the menu: $(corvane_windows)"
foot --title other sleep 60 >>"$work/foot.log" 2>&1 &
window_pid=$!
windows_become "" || fail "the menu stayed open behind another window: $(corvane_windows)"
stop_corvane
echo "PASS"
