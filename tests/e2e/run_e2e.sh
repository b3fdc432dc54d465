#!/usr/bin/env bash
# End-to-end: the real Corvane under Xvfb, with a stand-in Chrome that records its arguments.
# Usage: run_e2e.sh <path to the corvane executable>
set -euo pipefail

source "$(dirname "$0")/harness.sh" "$1"

make_corvane_default

echo "1. No profiles known: the link goes to Chrome without a profile."
start_corvane
# `corvane` found no instance and became one by starting the application in its place.
case "$(readlink "/proc/$app_pid/exe")" in
  */corvane-app) ;;
  *) fail "corvane did not start corvane-app in its place" ;;
esac
"$corvane" "https://example.net/first?q=1#top" || fail "the second instance failed"
wait_for_args "https://example.net/first?q=1#top"
stop_corvane
rm -f "$work/chrome-args"

echo "1b. Started with links after Qt's options: no option takes a link, and bytes stay as given."
start_corvane -name "https://example.net/named" -display "$(printf 'https://example.net/caf\351')"
wait_for_args "https://example.net/named

https://example.net/caf%E9"
stop_corvane
rm -f "$work/chrome-args"

echo "2. A site rule opens the link in its Chrome profile at once."
mkdir -p "$XDG_CONFIG_HOME/google-chrome"
cat >"$XDG_CONFIG_HOME/google-chrome/Local State" <<'JSON'
{"profile":{"info_cache":{"Default":{"name":"Work"},"Profile 1":{"name":"Home","user_name":"me@example.com"}},
            "profiles_order":["Default","Profile 1"]}}
JSON
settings_plist >"$XDG_CONFIG_HOME/corvane/com.nerlo.corvane.plist" <<'PLIST'
  <key>version</key><integer>2</integer>
  <key>enabledBrowsers</key><array><string>com.google.Chrome</string></array>
  <key>pinned</key><dict><key>example.org</key><string>com.google.Chrome:Profile 1</string></dict>
  <key>somethingElse</key><string>kept</string>
PLIST
start_corvane
# Text that is not a link never reaches a browser, not even as a switch.
"$corvane" -- "--gpu-launcher=/bin/false" "not a link" || true
"$corvane" "https://www.example.org/page?a=1&b=%222%22#x" || fail "the second instance failed"
wait_for_args "--profile-directory=Profile 1
https://www.example.org/page?a=1&b=%222%22#x"
# Alt (Option) held as the link arrives: the prompt asks instead of the rule answering.
rm -f "$work/chrome-args"
xdotool keydown alt || fail "could not hold Alt"
"$corvane" "https://www.example.org/held" || fail "the hand-off with Alt held failed"
prompt="$(wait_for_prompt)" || { xdotool keyup alt; fail "Alt held: the rule answered, no prompt"; }
xdotool keyup alt
xdotool windowfocus --sync "$prompt" key Escape || fail "could not type into the prompt"
wait_for_closed "$prompt" || fail "the prompt stayed open after Escape"
[ ! -s "$work/chrome-args" ] || fail "a cancelled prompt opened the link: $(cat "$work/chrome-args")"

echo "2b. A link wrapped by Outlook's Safe Links goes by the rule of the link inside it, and Chrome"
echo "    gets it as it came: the redirector's check at the click still happens."
safe_link="https://eur01.safelinks.protection.outlook.com/?url=https%3A%2F%2Fwww.example.org%2Fwrapped%3Fa%3D1&data=05%7C01%7Cme%40corp.example&reserved=0"
"$corvane" "$safe_link" || fail "the hand-off of the wrapped link failed"
# Links are handled in order: had the cancelled prompt opened its link, that launch would be
# recorded before this one.
wait_for_args "--profile-directory=Profile 1
$safe_link"
rm -f "$work/chrome-args"

echo "2c. Ctrl+2 in the prompt opens the second profile in a private window; nothing is remembered."
"$corvane" "https://private.example/statement" || fail "the second instance failed"
prompt="$(wait_for_prompt)" || fail "the prompt did not appear"
xdotool windowfocus --sync "$prompt" key ctrl+2 || fail "could not type into the prompt"
wait_for_args "--profile-directory=Profile 1
--incognito
https://private.example/statement"
stop_corvane
grep -q "private.example" "$XDG_CONFIG_HOME/corvane/com.nerlo.corvane.plist" \
  && fail "the private open was remembered"
grep -q "<string>kept</string>" "$XDG_CONFIG_HOME/corvane/com.nerlo.corvane.plist" \
  || fail "an unknown setting was lost"
grep -q "Profile 1" "$XDG_CONFIG_HOME/corvane/com.nerlo.corvane.plist" \
  || fail "the profiles were not stored"

echo "3. A corrupt settings file is kept aside; Corvane starts afresh and asks, with Chrome on."
echo "garbage" >"$XDG_CONFIG_HOME/corvane/com.nerlo.corvane.plist"
rm -f "$work/chrome-args"
start_corvane
ls "$XDG_CONFIG_HOME/corvane/" | grep -q "com.nerlo.corvane.plist.corrupt-" || fail "the corrupt file was not kept"
"$corvane" "https://example.com/after-corruption" || fail "the second instance failed"
prompt="$(wait_for_prompt)" || fail "the prompt did not appear"
[ -f "$work/chrome-args" ] && fail "Chrome was started before a profile was chosen"
# The second profile in Chrome's order is Home (Profile 1).
xdotool windowfocus --sync "$prompt" key 2 || fail "could not type into the prompt"
wait_for_args "--profile-directory=Profile 1
https://example.com/after-corruption"
stop_corvane

echo "4. A fresh account with Chrome and its profiles, Corvane already the default: the prompt shows."
rm -rf "$XDG_CONFIG_HOME/corvane" "$work/chrome-args"
make_corvane_default
start_corvane
"$corvane" "https://fresh.example/" || fail "the second instance failed"
prompt="$(wait_for_prompt)" || fail "the prompt did not appear"
xdotool windowfocus --sync "$prompt" key Return || fail "could not type into the prompt"
wait_for_args "--profile-directory=Default
https://fresh.example/"
stop_corvane
grep -q "com.google.Chrome:Default" "$XDG_CONFIG_HOME/corvane/com.nerlo.corvane.plist" \
  || fail "the choice was not remembered"

echo "4b. A link that names its account suggests the profile signed in to it, over the choice just made."
cat >"$XDG_CONFIG_HOME/google-chrome/Local State" <<'JSON'
{"profile":{"info_cache":{"Default":{"name":"Work"},"Profile 1":{"name":"Home","user_name":"jane@home.example"}},
            "profiles_order":["Default","Profile 1"]}}
JSON
rm -f "$work/chrome-args"
start_corvane
"$corvane" "https://mail.google.com/mail/?authuser=jane@home.example" || fail "the hand-off failed"
prompt="$(wait_for_prompt)" || fail "the prompt did not appear"
xdotool windowfocus --sync "$prompt" key Return || fail "could not type into the prompt"
wait_for_args "--profile-directory=Profile 1
https://mail.google.com/mail/?authuser=jane@home.example"
stop_corvane

echo "5. Without a tray, Settings opens at start (here: also the first start), and no Welcome window."
rm -rf "$XDG_CONFIG_HOME/corvane" "$XDG_CONFIG_HOME/mimeapps.list"
start_corvane
for _ in $(seq 100); do
  xdotool search --onlyvisible --pid "$app_pid" --name '^Corvane Settings$' >/dev/null 2>&1 && break
  sleep 0.1
done
xdotool search --onlyvisible --pid "$app_pid" --name '^Corvane Settings$' >/dev/null 2>&1 \
  || fail "the Settings window did not open"
[ "$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l)" -eq 1 ] \
  || fail "more than the Settings window opened at start"
stop_corvane

echo "6. Links the way the desktop sends them: xdg-open's generic path and gio open, under openbox."
command -v xdg-open >/dev/null || fail "xdg-open is not installed"
command -v gio >/dev/null || fail "gio is not installed"
command -v openbox >/dev/null || fail "openbox is not installed"
command -v xterm >/dev/null || fail "xterm is not installed"
rm -rf "$XDG_CONFIG_HOME/corvane" "$work/chrome-args"
make_corvane_default
chrome_with_a_rule_for_example_org
printf '[Desktop Entry]\nType=Application\nName=XTerm\nExec=xterm\n' >"$XDG_DATA_HOME/applications/xterm.desktop"
start_openbox
LANG=C.UTF-8 xterm -T "Mail — Home" -e sleep 120 &
term_pid=$!
term="$(xdotool search --sync --name "Mail — Home" | head -n1)"
xdotool windowactivate --sync "$term" || fail "could not activate the xterm"
start_corvane
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION BROWSER
xdg-open "https://www.example.org/by-xdg-open?a=1&b=2" || fail "xdg-open failed"
wait_for_args "--profile-directory=Profile 1
https://www.example.org/by-xdg-open?a=1&b=2"
rm -f "$work/chrome-args"
xdotool windowactivate --sync "$term" || fail "could not activate the xterm"
# gio starts the handler from a process of its own: the source is the active window, whose
# title names the Home profile, so Return opens the link there.
gio open "https://docs.example.com/by-gio" || fail "gio open failed"
prompt="$(wait_for_prompt)" || fail "gio open: the prompt did not appear"
xdotool windowfocus --sync "$prompt" key Return || fail "could not type into the prompt"
wait_for_args "--profile-directory=Profile 1
https://docs.example.com/by-gio"
rm -f "$work/chrome-args"

echo "7. corvane --ask-next: the next link gets the prompt past its rule, the one after it doesn't."
"$corvane" --ask-next "https://www.example.org/x" 2>/dev/null && fail "--ask-next took a link"
"$corvane" --ask-next || fail "corvane --ask-next failed"
xdotool windowactivate --sync "$term" || fail "could not activate the xterm"
"$corvane" "https://www.example.org/asked" || fail "the link was not handed over"
prompt="$(wait_for_prompt)" || fail "--ask-next: the rule answered without the prompt"
[ ! -f "$work/chrome-args" ] || fail "--ask-next: the rule opened the link: $(cat "$work/chrome-args")"
xdotool windowfocus --sync "$prompt" key Return || fail "could not type into the prompt"
wait_for_args "--profile-directory=Profile 1
https://www.example.org/asked"
rm -f "$work/chrome-args"
"$corvane" "https://www.example.org/after"
wait_for_args "--profile-directory=Profile 1
https://www.example.org/after"
stop_corvane
kill "$term_pid" "$wm_pid" 2>/dev/null || true

echo "PASS"
