#!/usr/bin/env bash
# End-to-end through the X server's own keyboard: under each layout set with setxkbmap, the key
# that types "1" there (Shift with the top row's first key on AZERTY and Czech) answers the
# prompt with the first profile in a normal window, and with "Always open … without asking"
# ticked makes a normal site rule; Ctrl with the same key opens a private window.
# Usage: run_e2e_keyboard_layouts.sh <path to the corvane executable>
set -euo pipefail

command -v setxkbmap >/dev/null || { echo "SKIP: setxkbmap is not installed"; exit 77; }
source "$(dirname "$0")/harness.sh" "$1"

# layout, the keys that type "1" (as xdotool names them), the top row's first key alone
layouts=(
  "us 1 1"
  "de 1 1"
  "fr shift+ampersand ampersand"
  "be shift+ampersand ampersand"
  "cz shift+plus plus"
)

chrome_with_two_profiles
settings_plist >"$XDG_CONFIG_HOME/corvane/com.nerlo.corvane.plist" <<'PLIST'
  <key>version</key><integer>2</integer>
  <key>enabledBrowsers</key><array><string>com.google.Chrome</string></array>
PLIST
start_corvane

# Sends a link, answers its prompt with the keys, and waits for Chrome's arguments.
answer() { # link keys expected
  rm -f "$work/chrome-args"
  "$corvane" "$1" || fail "the hand-off of $1 failed"
  local prompt
  prompt="$(wait_for_prompt)" || fail "$1: the prompt did not appear"
  # shellcheck disable=SC2086 # the keys are separate words
  xdotool windowfocus --sync "$prompt" key $2 || fail "could not type into the prompt"
  wait_for_args "$3"
}

for entry in "${layouts[@]}"; do
  read -r layout one key <<<"$entry"
  echo "$layout: $one is 1; ctrl+$key is 1 in a private window."
  # Changed under the running Corvane, as a user switches layouts.
  setxkbmap "$layout" || fail "setxkbmap $layout failed"
  setxkbmap -query | grep -qE "^layout: +$layout\$" || fail "the layout is not $layout: $(setxkbmap -query)"
  answer "https://one-$layout.example/a" "a $one" "--profile-directory=Default
https://one-$layout.example/a"
  # The rule it made opens the site at once, in a normal window.
  rm -f "$work/chrome-args"
  "$corvane" "https://one-$layout.example/b" || fail "the hand-off failed"
  wait_for_args "--profile-directory=Default
https://one-$layout.example/b"
  answer "https://private-$layout.example/" "ctrl+$key" "--profile-directory=Default
--incognito
https://private-$layout.example/"
done
stop_corvane

settings="$XDG_CONFIG_HOME/corvane/com.nerlo.corvane.plist"
grep -q "privateSites" "$settings" && fail "a private site rule was made: $(cat "$settings")"
grep -q "private-" "$settings" && fail "a private open was remembered: $(cat "$settings")"
echo "PASS"
