#!/usr/bin/env bash
# End-to-end: the real Corvane under Xvfb, with a stand-in Chrome that records its arguments.
# Usage: run_e2e.sh <path to the corvane executable>
set -euo pipefail

corvane="$1"
work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; [ -f "$work/app.log" ] && sed 's/^/  app: /' "$work/app.log" >&2; exit 1; }

# A display of our own: the first free number from 90 on.
display=""
for n in $(seq 90 140); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    [ -S "/tmp/.X11-unix/X$n" ] && { display="$n"; break; }
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$display" ] && break
done
[ -n "$display" ] || fail "Xvfb did not start"
export DISPLAY=":$display"

# A user of our own: home, settings, data, runtime folder.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_DATA_DIRS="$work/share"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/applications" "$XDG_DATA_DIRS" "$XDG_RUNTIME_DIR" "$work/bin"
chmod 700 "$XDG_RUNTIME_DIR"

# The stand-in Chrome: one argument per line, a blank line after each launch.
cat >"$work/bin/fake-chrome" <<SCRIPT
#!/bin/sh
for a in "\$@"; do printf '%s\n' "\$a"; done >>"$work/chrome-args"
echo >>"$work/chrome-args"
SCRIPT
chmod +x "$work/bin/fake-chrome"
cat >"$XDG_DATA_HOME/applications/google-chrome.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Google Chrome
Exec=$work/bin/fake-chrome %U
Terminal=false
ENTRY

start_corvane() {
  "$corvane" >>"$work/app.log" 2>&1 &
  app_pid=$!
  for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/corvane-links" ] && return 0
    kill -0 "$app_pid" 2>/dev/null || fail "Corvane exited at start"
    sleep 0.1
  done
  fail "Corvane did not start listening"
}

stop_corvane() {
  kill -TERM "$app_pid"
  wait "$app_pid" || fail "Corvane did not quit cleanly on SIGTERM"
  app_pid=""
}

wait_for_args() { # expected text
  for _ in $(seq 100); do
    if [ -f "$work/chrome-args" ] && [ "$(cat "$work/chrome-args")" = "$1" ]; then return 0; fi
    sleep 0.1
  done
  fail "Chrome got: $(cat "$work/chrome-args" 2>/dev/null || echo nothing); expected: $1"
}

echo "1. No profiles known: the link goes to Chrome without a profile."
start_corvane
"$corvane" "https://example.net/first?q=1#top" || fail "the second instance failed"
wait_for_args "https://example.net/first?q=1#top"
stop_corvane
rm -f "$work/chrome-args"

echo "2. A site rule opens the link in its Chrome profile at once."
mkdir -p "$XDG_CONFIG_HOME/google-chrome"
cat >"$XDG_CONFIG_HOME/google-chrome/Local State" <<'JSON'
{"profile":{"info_cache":{"Default":{"name":"Work"},"Profile 1":{"name":"Home","user_name":"me@example.com"}},
            "profiles_order":["Default","Profile 1"]}}
JSON
cat >"$XDG_CONFIG_HOME/corvane/com.nerlo.corvane.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>version</key><integer>2</integer>
  <key>enabledBrowsers</key><array><string>com.google.Chrome</string></array>
  <key>pinned</key><dict><key>example.org</key><string>com.google.Chrome:Profile 1</string></dict>
  <key>somethingElse</key><string>kept</string>
</dict>
</plist>
PLIST
start_corvane
# Text that is not a link never reaches a browser, not even as a switch.
"$corvane" -- "--gpu-launcher=/bin/false" "not a link" || true
"$corvane" "https://www.example.org/page?a=1&b=%222%22#x" || fail "the second instance failed"
wait_for_args "--profile-directory=Profile 1
https://www.example.org/page?a=1&b=%222%22#x"
stop_corvane
grep -q "<string>kept</string>" "$XDG_CONFIG_HOME/corvane/com.nerlo.corvane.plist" \
  || fail "an unknown setting was lost"
grep -q "Profile 1" "$XDG_CONFIG_HOME/corvane/com.nerlo.corvane.plist" \
  || fail "the profiles were not stored"

echo "3. A corrupt settings file is kept aside and Corvane still routes."
echo "garbage" >"$XDG_CONFIG_HOME/corvane/com.nerlo.corvane.plist"
rm -f "$work/chrome-args"
start_corvane
ls "$XDG_CONFIG_HOME/corvane/" | grep -q "com.nerlo.corvane.plist.corrupt-" || fail "the corrupt file was not kept"
"$corvane" "https://example.com/after-corruption" || fail "the second instance failed"
wait_for_args "https://example.com/after-corruption"
stop_corvane

echo "PASS"
