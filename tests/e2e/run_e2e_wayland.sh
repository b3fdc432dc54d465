#!/usr/bin/env bash
# End-to-end on a real Wayland compositor: a headless Sway, a native Wayland window (foot)
# titled "Work — Inbox" that sends a link through xdg-open, Corvane on Qt's Wayland platform,
# and the stand-in Chrome. Exits 77 (skipped) where Sway or its clients are missing.
# Usage: run_e2e_wayland.sh <path to the corvane executable>
set -euo pipefail

E2E_WITHOUT_X=1
here="$(dirname "$0")"
source "$here/harness.sh" "$1"
require_programs sway foot wtype xdg-open
source "$here/wayland_session.sh"

# Sway refuses to run as root: there it runs as nobody, in a runtime folder of its own whose
# Wayland and IPC sockets root's clients reach all the same (by their whole paths).
chmod 755 "$work"
sway_run="$work/sway-run"
mkdir -m 700 "$sway_run"
printf 'output HEADLESS-1 resolution 1280x800\ndefault_border none\n' >"$work/sway.conf"
chmod 644 "$work/sway.conf"
as_sway_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown 65534:65534 "$sway_run"
  as_sway_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
env -i PATH="$PATH" HOME="$work" XDG_RUNTIME_DIR="$sway_run" WLR_BACKENDS=headless \
  WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "${as_sway_user[@]}" sway -c "$work/sway.conf" \
  >"$work/sway.log" 2>&1 &
sway_pid=$!
session_pids+=($sway_pid)
for _ in $(seq 150); do
  SWAYSOCK="$(ls "$sway_run"/sway-ipc.*.sock 2>/dev/null | head -n1)" || true
  [ -n "$SWAYSOCK" ] && [ -S "$sway_run/wayland-1" ] && break
  kill -0 "$sway_pid" 2>/dev/null || fail "sway did not start: $(cat "$work/sway.log")"
  sleep 0.1
done
[ -n "$SWAYSOCK" ] || fail "sway made no IPC socket"
export SWAYSOCK WAYLAND_DISPLAY="$sway_run/wayland-1" XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=sway
export QT_QPA_PLATFORM=wayland LANG=C.UTF-8

printf '[Desktop Entry]\nType=Application\nName=foot\nExec=foot\n' >"$XDG_DATA_HOME/applications/foot.desktop"

# The focused native window sends `link` through xdg-open once `go` appears, as a click in it
# would.
open_window() { # title
  rm -f "$work/go"
  foot --title "$1" sh -c "while [ ! -e '$work/go' ]; do sleep 0.05; done; xdg-open \"\$(cat '$work/go')\"; sleep 120" \
    >>"$work/foot.log" 2>&1 &
  window_pid=$!
  for _ in $(seq 100); do
    swaymsg -t get_tree 2>/dev/null | grep -q "\"pid\": $window_pid" && return 0
    sleep 0.1
  done
  fail "the window \"$1\" did not appear"
}

# The prompt is Corvane's window other than Settings, which opens at every start where there is
# no tray.
prompt_focused() {
  swaymsg -t get_tree 2>/dev/null | python3 -c '
import json, sys
def walk(node):
    if node.get("focused") and node.get("pid") == int(sys.argv[1]) and node.get("name") != "Corvane Settings":
        sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []): walk(child)
walk(json.load(sys.stdin)); sys.exit(1)' "$app_pid"
}
# wtype's keyboard is new to the seat, and Sway re-enters the focused window with its keymap:
# a key pressed at once would arrive as already down at the enter, which the prompt rightly
# takes for a key held from before. The pause lets the enter come first.
type_return() { wtype -s 300 -k Return; }

check_title_and_app_rule foot.desktop
echo "PASS"
