#!/usr/bin/env bash
# End-to-end on a busy machine: the real Corvane under Xvfb and openbox, two busy processes
# beside it. Return (or keypad Enter) is held down from before a link arrives until after its
# prompt has taken the focus: the X server's repeats reach the prompt, and with the machine busy
# Qt no longer pairs their releases and presses. The held key answers nothing; a fresh press
# does.
# Usage: run_e2e_held_key.sh <path to the corvane executable>
set -euo pipefail

source "$(dirname "$0")/harness.sh" "$1"

command -v openbox >/dev/null || fail "openbox is not installed"
rounds=10
held_keys=(Return KP_Enter)

wm_pid=""
busy_pids=()
held=""
trap '[ -n "$held" ] && xdotool keyup "$held"; kill "${busy_pids[@]}" $wm_pid 2>/dev/null || true; cleanup' EXIT

chrome_with_a_rule_for_example_org
# The window manager gives the prompt the focus as it appears, as on a desktop.
start_openbox
start_corvane

prompt_visible() { # window
  xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | grep -qx "$1"
}

echo "1. Two busy processes; $rounds times a key is held from before a link until its prompt has the focus."
for _ in 1 2; do
  sh -c 'while :; do :; done' &
  busy_pids+=("$!")
done
for round in $(seq "$rounds"); do
  key="${held_keys[$((round % ${#held_keys[@]}))]}"
  link="https://docs.example.com/held/$round"
  rm -f "$work/chrome-args"
  held="$key"
  xdotool keydown "$key" || fail "could not hold $key"
  "$corvane" "$link" || fail "round $round: the hand-off failed"
  prompt="$(wait_for_prompt)" || fail "round $round: the prompt did not appear"
  deadline=$((SECONDS + 10))
  until [ "$(xdotool getwindowfocus 2>/dev/null)" = "$prompt" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "round $round: the prompt did not take the focus"
    sleep 0.05
  done
  # Held on with the prompt in focus: the server repeats the key every 40 ms or so.
  sleep 1
  xdotool keyup "$key"
  held=""
  [ ! -e "$work/chrome-args" ] \
    || fail "round $round: the held $key answered the prompt: $(cat "$work/chrome-args")"
  prompt_visible "$prompt" || fail "round $round: the prompt closed while $key was held"
  # N (a new window) comes after every event of the held key: a launch with the new window
  # shows that none of them had answered the prompt, however late the busy machine handled
  # them. Then a fresh Return opens the suggested profile, Work.
  xdotool windowfocus --sync "$prompt" key n Return || fail "could not type into the prompt"
  wait_for_args "--profile-directory=Default
--new-window
$link"
  deadline=$((SECONDS + 10))
  while prompt_visible "$prompt"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "round $round: the prompt stayed open after it was answered"
    sleep 0.05
  done
done
kill "${busy_pids[@]}"
wait "${busy_pids[@]}" 2>/dev/null || true
busy_pids=()
stop_corvane
echo "PASS"
