#!/usr/bin/env bash
# End-to-end on a real Wayland compositor: a headless Sway, a native Wayland window (foot)
# titled "Work — Inbox" that sends a link through xdg-open, Corvane on Qt's Wayland platform,
# and the stand-in Chrome. Exits 77 (skipped) where Sway or its clients are missing.
# Usage: run_e2e_wayland.sh <path to the corvane executable>
set -euo pipefail

for program in sway foot wtype xdg-open; do
  command -v "$program" >/dev/null || { echo "SKIP: $program is not installed"; exit 77; }
done

E2E_WITHOUT_X=1
source "$(dirname "$0")/harness.sh" "$1"
unset DISPLAY

# Sway refuses to run as root: there it runs as nobody, in a runtime folder of its own whose
# Wayland and IPC sockets root's clients reach all the same (by their whole paths).
sway_pid=""
trap '[ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null; cleanup' EXIT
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
for _ in $(seq 150); do
  SWAYSOCK="$(ls "$sway_run"/sway-ipc.*.sock 2>/dev/null | head -n1)" || true
  [ -n "$SWAYSOCK" ] && [ -S "$sway_run/wayland-1" ] && break
  kill -0 "$sway_pid" 2>/dev/null || fail "sway did not start: $(cat "$work/sway.log")"
  sleep 0.1
done
[ -n "$SWAYSOCK" ] || fail "sway made no IPC socket"
export SWAYSOCK WAYLAND_DISPLAY="$sway_run/wayland-1" XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=sway
export QT_QPA_PLATFORM=wayland LANG=C.UTF-8

make_corvane_default
printf '[Desktop Entry]\nType=Application\nName=foot\nExec=foot\n' >"$XDG_DATA_HOME/applications/foot.desktop"
mkdir -p "$XDG_CONFIG_HOME/google-chrome" "$XDG_CONFIG_HOME/corvane"
cat >"$XDG_CONFIG_HOME/google-chrome/Local State" <<'JSON'
{"profile":{"info_cache":{"Default":{"name":"Work"},"Profile 1":{"name":"Home"}},
            "profiles_order":["Default","Profile 1"]}}
JSON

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
click_link() { printf '%s' "$1" >"$work/go.new"; mv "$work/go.new" "$work/go"; }

echo "1. The title of a native Wayland window suggests the profile it names."
# Home was chosen last: without the title, the prompt would suggest it.
settings_plist >"$XDG_CONFIG_HOME/corvane/com.nerlo.corvane.plist" <<'PLIST'
  <key>version</key><integer>2</integer>
  <key>enabledBrowsers</key><array><string>com.google.Chrome</string></array>
  <key>lastProfile</key><string>com.google.Chrome:Profile 1</string>
PLIST
start_corvane
open_window "Work — Inbox"
click_link "https://docs.example.com/from-wayland"
# The prompt (Corvane's window other than Settings, which opens at every start where there is
# no tray) takes the focus; Return opens what it suggests.
prompt_focused() {
  swaymsg -t get_tree 2>/dev/null | python3 -c '
import json, sys
def walk(node):
    if node.get("focused") and node.get("pid") == int(sys.argv[1]) and node.get("name") != "Corvane Settings":
        sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []): walk(child)
walk(json.load(sys.stdin)); sys.exit(1)' "$app_pid"
}
for _ in $(seq 100); do prompt_focused && break; sleep 0.1; done
prompt_focused || fail "the prompt did not take the focus"
# wtype's keyboard is new to the seat, and Sway re-enters the focused window with its keymap:
# a key pressed at once would arrive as already down at the enter, which the prompt rightly
# takes for a key held from before. The pause lets the enter come first.
wtype -s 300 -k Return || fail "could not type into the prompt"
wait_for_args "--profile-directory=Default
https://docs.example.com/from-wayland"
# The browser comes forward by a token the prompt asked Sway for as the user answered it.
token="$(cat "$work/chrome-tokens")"
[ -n "$token" ] && [ "$token" != none ] || fail "Chrome was started without an activation token"
kill "$window_pid" 2>/dev/null || true
stop_corvane
rm -f "$work/chrome-args" "$work/chrome-tokens"

echo "2. An app rule scoped by the window's title opens the link at once."
app_rule="$(printf '[{"appID":"foot.desktop","profileID":"com.google.Chrome:Default"}]' | base64 -w0)"
settings_plist >"$XDG_CONFIG_HOME/corvane/com.nerlo.corvane.plist" <<PLIST
  <key>version</key><integer>2</integer>
  <key>enabledBrowsers</key><array><string>com.google.Chrome</string></array>
  <key>lastProfile</key><string>com.google.Chrome:Profile 1</string>
  <key>appPins</key><data>$app_rule</data>
PLIST
start_corvane
open_window "Work — Inbox"
click_link "https://docs.example.com/by-app-rule"
wait_for_args "--profile-directory=Default
https://docs.example.com/by-app-rule"
kill "$window_pid" 2>/dev/null || true
stop_corvane

echo "PASS"
