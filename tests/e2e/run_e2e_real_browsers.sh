#!/usr/bin/env bash
# End-to-end with the real browsers: Debian's Chromium and Firefox ESR, with profiles that
# the browsers made themselves, marked by a loopback web server with a cookie per profile. Every
# link must reach that server once, carrying the cookie of the profile it was sent to (none in
# a private window): a link opened in the wrong profile, twice, not at all or altered fails.
# Usage: run_e2e_real_browsers.sh <path to the corvane executable> [links per burst]
set -euo pipefail

# The browsers run as a user, never as root: Chromium would need --no-sandbox there, which
# Corvane never passes. As root the whole test runs as nobody, from copies nobody can reach
# wherever the checkout lies.
if [ "$(id -u)" -eq 0 ]; then
  copy="$(mktemp -d)"
  here="$(dirname "$0")"
  app="$(dirname "$1")"
  cp "$0" "$here/harness.sh" "$here/profile_marks.py" "$here/firefox_marionette.py" "$copy/"
  cp "$app/corvane" "$app/corvane-app" "$copy/"
  [ -f "$app/corvane-wayland.so" ] && cp "$app/corvane-wayland.so" "$copy/"
  chown -R 65534:65534 "$copy"
  chmod 755 "$copy"
  status=0
  setpriv --reuid=65534 --regid=65534 --clear-groups "$copy/$(basename "$0")" "$copy/corvane" "${@:2}" \
    || status=$?
  rm -rf "$copy"
  exit "$status"
fi
burst="${2:-10}"

source "$(dirname "$0")/harness.sh" "$1"
require_programs chromium firefox-esr python3 dbus-daemon xdotool

# The running browser of this test's own profiles, by the lock it holds in them (another
# test's or session's browsers of the same account are left alone): Chromium's SingletonLock
# ("host-<pid>"), each Firefox profile's lock ("<address>:+<pid>").
browser_pids() { # chromium|firefox
  local lock target pid program locks
  case "$1" in
    chromium) program=/usr/lib/chromium/chromium locks=("$XDG_CONFIG_HOME/chromium/SingletonLock") ;;
    firefox) program=/usr/lib/firefox-esr/firefox-esr locks=("$XDG_CONFIG_HOME"/mozilla/firefox/*/lock) ;;
  esac
  for lock in "${locks[@]}"; do
    target="$(readlink "$lock" 2>/dev/null)" || continue
    pid="${target##*[-+]}"
    # Chromium rewrites its command line as one text: its first word is the program.
    [ "$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | cut -d' ' -f1)" = "$program" ] && echo "$pid"
  done
  true
}
stop_browser() { # signal chromium|firefox
  local pids
  pids="$(browser_pids "$2")"
  [ -z "$pids" ] || kill "-$1" $pids 2>/dev/null || true
}
cleanup_browsers() {
  stop_browser KILL chromium
  stop_browser KILL firefox
  [ -n "${server_pid:-}" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "${bus_pid:-}" ] && kill "$bus_pid" 2>/dev/null || true
  cleanup
}
trap cleanup_browsers EXIT

# A session bus of the test's own: without one each browser starts a bus that outlives it, and
# Firefox can't hand a link to its running copy.
bus_info="$(dbus-daemon --session --fork --print-address=1 --print-pid=1)"
export DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p <<<"$bus_info")"
bus_pid="$(sed -n 2p <<<"$bus_info")"
start_openbox

# The server at one port on each of these loopback addresses, one host per kind of link.
prompt_host=127.0.0.1 rule_host=127.0.0.2 private_host=127.0.0.3 firefox_host=127.0.0.4
firefox_private_host=127.0.0.5
hosts=("$prompt_host" "$rule_host" "$private_host" "$firefox_host" "$firefox_private_host")
record="$work/requests"
: >"$record"
python3 "$(dirname "$0")/profile_marks.py" "$record" "$work/port" "${hosts[@]}" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do [ -f "$work/port" ] && break; sleep 0.05; done
[ -f "$work/port" ] || fail "the web server did not start: $(cat "$work/server.log")"
port="$(cat "$work/port")"
link() { echo "http://$1:$port$2"; } # host path

# Waits until the server has seen exactly these requests (host path profile, any order).
expect_requests() { # description, then the lines expected
  local what="$1"; shift
  local expected
  expected="$(printf '%s\n' "$@" | sort)"
  for _ in $(seq 300); do
    [ "$(sort "$record")" = "$expected" ] && { sleep 1; [ "$(sort "$record")" = "$expected" ] && { : >"$record"; return 0; }; }
    sleep 0.1
  done
  fail "$what: the server saw
$(sort "$record" | sed 's/^/    /')
expected
$(sed 's/^/    /' <<<"$expected")"
}

# --- The browsers and their profiles, made by the browsers themselves ---------------------

cp /usr/share/applications/chromium.desktop /usr/share/applications/firefox-esr.desktop \
  "$XDG_DATA_HOME/applications/"
rm -f "$XDG_DATA_HOME/applications/google-chrome.desktop"
chromium_data="$XDG_CONFIG_HOME/chromium"

marks() { # profile name: a mark on every host
  local host
  for host in "${hosts[@]}"; do link "$host" "/mark?as=$1"; done
}

# Quits Chromium as a user does, closing its windows (SIGTERM would lose the cookies): it ends
# with its last window.
quit_chromium() {
  local window
  for _ in $(seq 150); do
    [ -z "$(browser_pids chromium)" ] && return 0
    window="$(xdotool search --onlyvisible --class chromium 2>/dev/null | tail -1)"
    if [ -n "$window" ]; then
      xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+shift+w 2>/dev/null || true
    fi
    sleep 0.2
  done
  fail "Chromium did not quit"
}
quit_firefox() {
  stop_browser TERM firefox
  for _ in $(seq 150); do
    [ -z "$(browser_pids firefox)" ] && return 0
    sleep 0.1
  done
  fail "Firefox did not quit"
}

echo "0. Chromium makes two profiles, Firefox two and a third in its profile menu; a web page marks each."
wait_for_window() { # class
  for _ in $(seq 300); do
    xdotool search --onlyvisible --class "$1" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "no $1 window came"
}
chromium --no-first-run --profile-directory=Default $(marks ChromiumWork) >>"$work/chromium.log" 2>&1 &
wait_for_window chromium
chromium --no-first-run --profile-directory="Profile 1" $(marks ChromiumHome) >>"$work/chromium.log" 2>&1 &
for _ in $(seq 300); do [ -d "$chromium_data/Profile 1" ] && break; sleep 0.1; done
sleep 3
quit_chromium
# Chromium names new profiles itself; the names a user would give them, set while it is closed.
python3 - "$chromium_data/Local State" <<'PY'
import json, sys
path = sys.argv[1]
state = json.load(open(path))
cache = state["profile"]["info_cache"]
cache["Default"]["name"] = "Work"
cache["Profile 1"]["name"] = "Home"
json.dump(state, open(path, "w"))
PY

firefox-esr -CreateProfile Work >>"$work/firefox.log" 2>&1
firefox-esr -CreateProfile Home >>"$work/firefox.log" 2>&1
firefox_data="$XDG_CONFIG_HOME/mozilla/firefox"
[ -f "$firefox_data/profiles.ini" ] || fail "Firefox made no profiles.ini: $(cat "$work/firefox.log")"
# No first-run pages, no restored session, nothing that would load a page of its own.
quiet_profile() { # folder
  cat >"$1/user.js" <<'JS'
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.startup.page", 0);
user_pref("browser.sessionstore.resume_from_crash", false);
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("browser.tabs.warnOnClose", false);
user_pref("browser.warnOnQuit", false);
JS
}
for folder in "$firefox_data"/*.Work "$firefox_data"/*.Home; do quiet_profile "$folder"; done

# A third profile made as Firefox's profile menu makes one ("New profile"), by Firefox's own
# code, driven over Marionette: it lives in a profile group, not in profiles.ini.
marionette_port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
echo "user_pref(\"marionette.port\", $marionette_port);" >>"$(echo "$firefox_data"/*.Work)/user.js"
firefox-esr -P Work --marionette --remote-allow-system-access about:blank >>"$work/firefox.log" 2>&1 &
travel_folder="$(python3 "$(dirname "$0")/firefox_marionette.py" "$marionette_port" '
  const { SelectableProfileService } = ChromeUtils.importESModule(
    "resource:///modules/profiles/SelectableProfileService.sys.mjs");
  return (async () => {
    const profile = await SelectableProfileService.createNewProfile(false);
    await profile.setNameAsync("Travel");
    return profile.path;
  })();' | python3 -c 'import json, sys; print(json.load(sys.stdin))')" || fail "Firefox made no new profile"
python3 "$(dirname "$0")/firefox_marionette.py" "$marionette_port" quit || true
for _ in $(seq 150); do [ -z "$(browser_pids firefox)" ] && break; sleep 0.1; done
[ -d "$travel_folder" ] || fail "the new profile's folder is missing: $travel_folder"
ls "$firefox_data/Profile Groups/"*.sqlite >/dev/null || fail "Firefox wrote no profile group"
grep -q '^StoreID=' "$firefox_data/profiles.ini" || fail "profiles.ini names no profile group"
quiet_profile "$travel_folder"
for profile in Work Home Travel; do
  case "$profile" in
    Travel) folder="$travel_folder" ;;
    *) folder="$(echo "$firefox_data"/*."$profile")" ;;
  esac
  firefox-esr --profile "$folder" $(marks "Firefox$profile") >>"$work/firefox.log" 2>&1 &
  for _ in $(seq 300); do [ -f "$folder/cookies.sqlite" ] && break; sleep 0.1; done
  sleep 3
  quit_firefox
done
: >"$record"

# --- Corvane ------------------------------------------------------------------------------

make_corvane_default
mkdir -p "$XDG_CONFIG_HOME/corvane"
settings_plist >"$XDG_CONFIG_HOME/corvane/com.nerlo.corvane.plist" <<PLIST
  <key>version</key><integer>2</integer>
  <key>enabledBrowsers</key><array><string>org.chromium.Chromium</string><string>org.mozilla.firefox</string></array>
  <key>pinned</key><dict>
    <key>$rule_host</key><string>org.chromium.Chromium:Profile 1</string>
    <key>$private_host</key><string>org.chromium.Chromium:Default</string>
    <key>$firefox_host</key><string>org.mozilla.firefox:$(basename "$firefox_data"/*.Home)</string>
    <key>$firefox_private_host</key><string>org.mozilla.firefox:$(basename "$firefox_data"/*.Work)</string>
  </dict>
  <key>privateSites</key><array><string>$private_host</string><string>$firefox_private_host</string></array>
PLIST
start_corvane

# Answers the prompt of the link with a key.
answer_prompt() { # key
  local prompt
  prompt="$(wait_for_prompt)" || fail "no prompt came"
  xdotool windowfocus --sync "$prompt" key "$1" || fail "could not type into the prompt"
}

echo "1. The prompt's digit, Chromium closed: the link opens in that profile."
"$corvane" "$(link $prompt_host /digit-closed)" || fail "corvane failed"
answer_prompt 1
expect_requests "digit, Chromium closed" "$prompt_host /digit-closed ChromiumWork"

echo "2. The prompt's digit for Chromium's other profile while the first one runs."
"$corvane" "$(link $prompt_host /digit-running)" || fail "corvane failed"
answer_prompt 2
expect_requests "digit, Chromium running" "$prompt_host /digit-running ChromiumHome"

echo "3. A site rule, and a private window (no cookie), Chromium running."
"$corvane" "$(link $rule_host '/rule?q=a%20b&x=1#frag')" "$(link $private_host /private)" || fail "corvane failed"
expect_requests "rule and private, Chromium" "$rule_host /rule?q=a%20b&x=1 ChromiumHome" "$private_host /private -"

echo "4. Firefox closed: a rule, the prompt's digit for its other profile, a private window."
"$corvane" "$(link $firefox_host /firefox-rule)" || fail "corvane failed"
expect_requests "rule, Firefox closed" "$firefox_host /firefox-rule FirefoxHome"
# Firefox points a group's one profiles.ini entry at the group's profile used last (Travel, marked
# last), and that entry is the default: the prompt lists Travel, Home, then the group's first
# profile, which Firefox now calls "Original profile" (Work's folder).
"$corvane" "$(link $prompt_host /firefox-digit)" || fail "corvane failed"
answer_prompt 5
expect_requests "digit, Firefox running" "$prompt_host /firefox-digit FirefoxWork"
"$corvane" "$(link $firefox_private_host /firefox-private)" || fail "corvane failed"
expect_requests "private, Firefox" "$firefox_private_host /firefox-private -"

echo "4b. The profile made in Firefox's profile menu is in the prompt, and opens in that profile."
"$corvane" "$(link $prompt_host /firefox-group)" || fail "corvane failed"
answer_prompt 3
expect_requests "digit, Firefox's new profile" "$prompt_host /firefox-group FirefoxTravel"

# A burst of links by rule, in one `corvane` call or in as many calls at once: each must arrive
# once, in the rule's profile.
bursts=0
burst() { # one-call|many-calls host profile description
  local i links=() expected=() pids=()
  bursts=$((bursts + 1))
  for i in $(seq "$burst"); do
    links+=("$(link "$2" "/burst$bursts-$i")")
    expected+=("$2 /burst$bursts-$i $3")
  done
  if [ "$1" = one-call ]; then
    "$corvane" "${links[@]}" || fail "$4: corvane failed"
  else
    for i in "${links[@]}"; do "$corvane" "$i" & pids+=($!); done
    for i in "${pids[@]}"; do wait "$i" || fail "$4: a corvane call failed"; done
  fi
  expect_requests "$4" "${expected[@]}"
}

echo "5. $burst links in one call, then $burst calls at once, Chromium closed each time."
quit_chromium
burst one-call $rule_host ChromiumHome "one call, Chromium closed"
quit_chromium
burst many-calls $rule_host ChromiumHome "many calls, Chromium closed"

echo "6. The same with Chromium running."
burst one-call $rule_host ChromiumHome "one call, Chromium running"
burst many-calls $rule_host ChromiumHome "many calls, Chromium running"

echo "7. The same with Firefox, closed and running."
quit_firefox
burst one-call $firefox_host FirefoxHome "one call, Firefox closed"
quit_firefox
burst many-calls $firefox_host FirefoxHome "many calls, Firefox closed"
burst one-call $firefox_host FirefoxHome "one call, Firefox running"
burst many-calls $firefox_host FirefoxHome "many calls, Firefox running"

stop_corvane
echo "PASS"
