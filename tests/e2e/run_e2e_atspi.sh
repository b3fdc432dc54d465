#!/usr/bin/env bash
# End-to-end: the prompt as a screen reader reads it. The real Corvane under Xvfb and openbox,
# with a session bus and at-spi2-core's accessibility bus and registry, walked over AT-SPI with
# Debian's pyatspi (the system's Python, which has it) as Orca walks it: the list of profiles, each item's name (profile, browser,
# why it is suggested), the selection, the item that takes the focus as Down moves it, and the
# alert that a failed start brings, its texts and its buttons.
# Usage: run_e2e_atspi.sh <path to the corvane executable>
set -euo pipefail

source "$(dirname "$0")/harness.sh" "$1"

launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || { echo "SKIP: at-spi2-core is not installed"; exit 77; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }
require_programs openbox xdotool dbus-daemon

bus_info="$(dbus-daemon --session --fork --print-address=1 --print-pid=1)" || fail "no session bus"
export DBUS_SESSION_BUS_ADDRESS="$(head -n1 <<<"$bus_info")"
bus_pid="$(tail -n1 <<<"$bus_info")"
# The launcher reads the desktop's settings schemas, which this test's own data folders lack.
XDG_DATA_DIRS="$XDG_DATA_DIRS:/usr/local/share:/usr/share" "$launcher" --launch-immediately >"$work/atspi.log" 2>&1 &
launcher_pid=$!
wm_pid=""
trap 'kill $wm_pid "$launcher_pid" "$bus_pid" 2>/dev/null || true; cleanup' EXIT
start_openbox

# Two Chrome profiles, no rule: the link gets the prompt, and the title of the window it came
# from names none of them. The last choice for the site is Work, the first row: it is
# suggested, as such, and Down moves the selection to Home.
chrome_with_two_profiles
settings_plist >"$XDG_CONFIG_HOME/corvane/com.nerlo.corvane.plist" <<'PLIST'
  <key>version</key><integer>2</integer>
  <key>enabledBrowsers</key><array><string>com.google.Chrome</string></array>
  <key>siteChoices</key><dict><key>docs.example.org</key><string>com.google.Chrome:Default</string></dict>
PLIST
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_corvane
"$corvane" "https://docs.example.org/plan" || fail "the hand-off failed"
wait_for_prompt >/dev/null || fail "no prompt came"

/usr/bin/python3 "$(dirname "$0")/atspi_prompt.py" "$app_pid" >"$work/atspi.out" 2>&1 \
  || fail "the prompt could not be read over AT-SPI: $(cat "$work/atspi.out") (the bus launcher: $(cat "$work/atspi.log"))"
cat "$work/atspi.out"
grep -qx "item: Home, Google Chrome \[.*\]" "$work/atspi.out" || fail "the Home row is not named as it should be"
grep -qx "selected: Work, Google Chrome, suggested: earlier choice" "$work/atspi.out" \
  || fail "the suggested row is not the selected one, or does not say why it is suggested"
grep -qx "focused: Home, Google Chrome" "$work/atspi.out" || fail "Down did not move the focus to the next row"

# Chrome can't be started now: Return on Home brings the failure alert, read the same way.
chmod -x "$work/bin/fake-chrome"
xdotool key Return
/usr/bin/python3 "$(dirname "$0")/atspi_prompt.py" "$app_pid" --alert >"$work/alert.out" 2>&1 \
  || fail "the alert could not be read over AT-SPI: $(cat "$work/alert.out")"
cat "$work/alert.out"
grep -q "^text: .*Google Chrome" "$work/alert.out" || fail "the alert does not say which browser failed"
grep -q "^button: Cancel" "$work/alert.out" || fail "the alert's buttons are not named"
echo "PASS"
