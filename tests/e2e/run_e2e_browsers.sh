#!/usr/bin/env bash
# End-to-end: the real Corvane under Xvfb with a Chromium-family browser installed as a
# Flatpak and Firefox with two profiles, both stand-ins that record their arguments and the
# activation token they were started with.
# Usage: run_e2e_browsers.sh <path to the corvane executable>
set -euo pipefail

source "$(dirname "$0")/harness.sh" "$1"

# A stand-in program: each start appends its arguments, one a line, then the tokens it got.
stand_in() { # name
  cat >"$work/bin/$1" <<SCRIPT
#!/bin/sh
for a in "\$@"; do printf '%s\n' "\$a"; done >>"$work/$1-args"
printf 'token=%s/%s\n\n' "\${XDG_ACTIVATION_TOKEN-}" "\${DESKTOP_STARTUP_ID-}" >>"$work/$1-args"
SCRIPT
  chmod +x "$work/bin/$1"
}

wait_for_text() { # file expected
  for _ in $(seq 100); do
    if [ -f "$1" ] && [ "$(cat "$1")" = "$2" ]; then return 0; fi
    sleep 0.1
  done
  fail "$(basename "$1") holds: $(cat "$1" 2>/dev/null || echo nothing); expected: $2"
}

# What `flatpak run` gets for Brave: the switch and the link after the app id, before the
# forwarded "@@u … @@" section of the entry below (empty: the link is an argument).
brave_launch() { # profile link token
  printf 'run\n--branch=stable\n--arch=x86_64\n--command=brave\n--file-forwarding\n'
  printf 'com.brave.Browser\n--profile-directory=%s\n%s\n@@u\n@@\ntoken=%s/%s' "$1" "$2" "$3" "$3"
}

# Only these two browsers: Brave as a Flatpak (its Exec line as Flatpak writes it) and Firefox.
rm -f "$XDG_DATA_HOME/applications/google-chrome.desktop"
stand_in flatpak
stand_in firefox
cat >"$XDG_DATA_HOME/applications/com.brave.Browser.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Brave
Exec=$work/bin/flatpak run --branch=stable --arch=x86_64 --command=brave --file-forwarding com.brave.Browser @@u %U @@
ENTRY
brave_data="$HOME/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser"
mkdir -p "$brave_data"
cat >"$brave_data/Local State" <<'JSON'
{"profile":{"info_cache":{"Default":{"name":"Brave One"},"Profile 1":{"name":"Brave Two"}},
            "profiles_order":["Default","Profile 1"]}}
JSON
cat >"$XDG_DATA_HOME/applications/firefox.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Firefox
Exec=$work/bin/firefox %u
ENTRY
mkdir -p "$HOME/.mozilla/firefox"
cat >"$HOME/.mozilla/firefox/profiles.ini" <<'INI'
[General]
StartWithLastProfile=1

[Profile0]
Name=Personal
IsRelative=1
Path=p1.default-release
Default=1

[Profile1]
Name=Work
IsRelative=1
Path=w2.work
INI
make_corvane_default

mkdir -p "$XDG_CONFIG_HOME/corvane"
settings_plist >"$XDG_CONFIG_HOME/corvane/com.nerlo.corvane.plist" <<'PLIST'
  <key>enabledBrowsers</key><array><string>com.brave.Browser</string><string>org.mozilla.firefox</string></array>
  <key>pinned</key><dict>
    <key>example.org</key><string>com.brave.Browser:Profile 1</string>
    <key>mozilla.example</key><string>org.mozilla.firefox:w2.work</string>
  </dict>
PLIST

echo "1. By rule: Brave's profile switch reaches the browser, not flatpak; the token comes along."
start_corvane
XDG_ACTIVATION_TOKEN=token-brave "$corvane" "https://www.example.org/a?b=1" \
  || fail "the hand-off failed"
wait_for_text "$work/flatpak-args" "$(brave_launch "Profile 1" "https://www.example.org/a?b=1" token-brave)"

echo "2. By rule: Firefox's Work profile by its name."
DESKTOP_STARTUP_ID=startup-firefox "$corvane" "https://mozilla.example/page" \
  || fail "the hand-off failed"
wait_for_text "$work/firefox-args" "-P
Work
https://mozilla.example/page
token=startup-firefox/startup-firefox"

echo "3. Through the prompt: Brave's profiles, then Firefox's (its default first)."
rm -f "$work/firefox-args" "$work/flatpak-args"
"$corvane" "https://unknown.example/one" || fail "the hand-off failed"
prompt="$(wait_for_prompt)" || fail "the prompt did not appear"
xdotool windowfocus --sync "$prompt" key 3 || fail "could not type into the prompt"
wait_for_text "$work/firefox-args" "-P
Personal
https://unknown.example/one
token=/"
"$corvane" "https://unknown.example/two" || fail "the hand-off failed"
prompt="$(wait_for_prompt)" || fail "the prompt did not appear"
xdotool windowfocus --sync "$prompt" key 2 || fail "could not type into the prompt"
wait_for_text "$work/flatpak-args" "$(brave_launch "Profile 1" "https://unknown.example/two" "")"
stop_corvane

echo "PASS"
