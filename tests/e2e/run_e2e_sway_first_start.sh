#!/usr/bin/env bash
# A new user on a real Sway, with two busy processes beside it: Corvane's first start opens
# Settings, which stays open while the user makes Corvane the default and clicks a link in a
# native window (foot); and a link that starts Corvane itself. Each time the prompt's first
# Return opens the link. Runs N rounds of each (default 10).
# Exits 77 (skipped) where Sway or its clients are missing.
# Usage: run_e2e_sway_first_start.sh <path to the corvane executable> [rounds]
set -euo pipefail

E2E_WITHOUT_X=1
here="$(dirname "$0")"
source "$here/harness.sh" "$1"
require_programs sway foot wtype xdg-open
source "$here/wayland_session.sh"

source "$here/sway_session.sh"
start_sway

rounds="${2:-10}"
chrome_with_two_profiles
# Two busy processes: the machine of a user who has other work running.
for _ in 1 2; do (while :; do :; done) & session_pids+=($!); done

settings_focused() {
  swaymsg -t get_tree 2>/dev/null | python3 -c '
import json, sys
def walk(node):
    if node.get("focused") and node.get("pid") == int(sys.argv[1]) and node.get("name") == "Corvane Settings":
        sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []): walk(child)
walk(json.load(sys.stdin)); sys.exit(1)' "$app_pid"
}

for round in $(seq "$rounds"); do
  echo "round $round"
  rm -rf "$XDG_CONFIG_HOME/corvane" "$XDG_CONFIG_HOME/mimeapps.list" "$work/chrome-args" "$work/chrome-tokens"
  start_corvane
  for _ in $(seq 100); do settings_focused && break; sleep 0.1; done
  settings_focused || fail "round $round: the first start showed no Settings window"
  # The user makes Corvane the default in Settings, which stays open.
  make_corvane_default
  open_window "Work — Inbox"
  click_link "https://docs.example.com/first-start-$round"
  for _ in $(seq 100); do prompt_focused && break; sleep 0.1; done
  prompt_focused || fail "round $round: the prompt did not take the focus"
  type_return
  wait_for_args "--profile-directory=Default
https://docs.example.com/first-start-$round" || fail "round $round: Return opened nothing"
  kill "$window_pid" 2>/dev/null || true
  stop_corvane
done
# The link itself starts Corvane, as the first link after a login does: no tray here, so
# Settings opens too, but only once the prompt it would cover is answered.
for round in $(seq "$rounds"); do
  echo "round $round, the link starting Corvane"
  rm -rf "$XDG_CONFIG_HOME/corvane" "$work/chrome-args" "$work/chrome-tokens"
  make_corvane_default
  open_window "Work — Inbox"
  click_link "https://docs.example.com/starting-$round"
  app_pid=""
  for _ in $(seq 100); do
    app_pid="$(pgrep -n -x corvane-app || true)"
    [ -n "$app_pid" ] && prompt_focused && break
    sleep 0.1
  done
  [ -n "$app_pid" ] && prompt_focused || fail "round $round: the prompt of the link that started Corvane did not take the focus"
  type_return
  wait_for_args "--profile-directory=Default
https://docs.example.com/starting-$round" || fail "round $round: Return opened nothing"
  for _ in $(seq 100); do settings_focused && break; sleep 0.1; done
  settings_focused || fail "round $round: without a tray, Settings did not follow the prompt"
  kill "$window_pid" 2>/dev/null || true
  # Started by the link, not by this shell: its end is watched, not waited for.
  kill -TERM "$app_pid"
  for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$app_pid" 2>/dev/null && fail "round $round: Corvane did not quit on SIGTERM"
  app_pid=""
done
echo "PASS"
