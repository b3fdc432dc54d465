# Shared by the end-to-end tests on real Wayland compositors; sourced after harness.sh (started
# with E2E_WITHOUT_X=1). A script starts its compositor (test_bus gives it a D-Bus daemon of its
# own), exports the session's environment, then defines (or takes follow_focus's)
#   open_window TITLE  a native window titled TITLE that runs xdg-open on each link click_link
#                      writes; sets window_pid and returns once the window has the focus
#   prompt_focused     true while Corvane's prompt (not its Settings) has the keyboard focus
# and type_return (Return typed into the focused window through the compositor; plug_keyboard's
# where the compositor offers clients no keyboard), and calls check_title_and_app_rule with the
# window's desktop entry id.

unset DISPLAY
session_pids=()
# The compositor and its buses go after Corvane and the window, the last started first. A
# helper that is gone already is no reason to leave the others running.
stop_session() {
  local pid i
  for pid in "$app_pid" "${window_pid:-}"; do
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  done
  for ((i = ${#session_pids[@]} - 1; i >= 0; i--)); do kill "${session_pids[i]}" 2>/dev/null || true; done
}
trap 'stop_session; cleanup' EXIT

# A D-Bus daemon of the test's own that lets every user in (a compositor may run as another):
# test_bus session|system; sets bus_address.
test_bus() {
  local socket="$work/$1-bus"
  sed -e "s|@TYPE@|$1|" -e "s|@SOCKET@|$socket|" "$(dirname "${BASH_SOURCE[0]}")/../support/test-bus.conf" \
    >"$work/$1-bus.conf"
  dbus-daemon --nofork --config-file="$work/$1-bus.conf" >"$work/$1-bus.log" 2>&1 &
  session_pids+=($!)
  for _ in $(seq 100); do
    [ -S "$socket" ] && { chmod 666 "$socket"; bus_address="unix:path=$socket"; return 0; }
    sleep 0.05
  done
  fail "the $1 bus did not start: $(cat "$work/$1-bus.log")"
}

# True once `name` has an owner on the bus at `address`.
bus_has() { # address name
  dbus-send --bus="$1" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$2" 2>/dev/null | grep -q 'boolean true'
}

# The window's process runs xdg-open on the link once it is written, as a click in it would.
click_link() { printf '%s' "$1" >"$work/go.new"; mv "$work/go.new" "$work/go"; }

# Where Corvane's own reader of windows (its script in KWin, its Shell extension) reports the
# focus on the bus, the test follows the same reports: follow_focus MATCH PID_ARG records what
# matches the dbus-monitor rule MATCH, each report a title first and the process's number as
# argument PID_ARG. A native window of Qt's (titled_window, at $titled_window) is the source.
follow_focus() { # match pid_arg
  focus_pid_arg="$2"
  dbus-monitor --address "$DBUS_SESSION_BUS_ADDRESS" "$1" >"$work/focus.log" 2>&1 &
  session_pids+=($!)
}
# What was last reported to have the focus: "PID TITLE".
focused() {
  awk -v pid_arg="$focus_pid_arg" '
    /^(method call|signal) / { n = 0; next }
    /^ +(string|uint32) / {
      n++
      value = $0; sub(/^ +(string|uint32) /, "", value); gsub(/^"|"$/, "", value)
      if (n == 1) title = value
      if (n == pid_arg) last = value " " title
    }
    END { print last }' "$work/focus.log"
}
wait_for_focus() { # pid
  local focus
  for _ in $(seq 200); do
    focus="$(focused)"
    [ "${focus%% *}" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
prompt_focused() {
  local focus
  focus="$(focused)"
  [ "${focus%% *}" = "$app_pid" ] || return 1
  case "${focus#* }" in "Corvane Settings" | "Welcome to Corvane") return 1 ;; esac
}
open_window() { # title
  # A window of Corvane's opens at every start here (Settings, as there is no tray, or the
  # Welcome window) and takes the focus: the window opens after it, so that it has the focus
  # when its link is sent.
  wait_for_focus "$app_pid" || fail "no window of Corvane's took the focus"
  rm -f "$work/go"
  "$titled_window" --open-on "$work/go" xdg-open "$1" >>"$work/window.log" 2>&1 &
  window_pid=$!
  wait_for_focus "$window_pid" || fail "the window \"$1\" did not take the focus"
}

# A keyboard of the test's own (tests/support/VirtualKeyboard.cpp, at $virtual_keyboard),
# plugged in for the whole test as a real one is: plug_keyboard kwin|mutter.
plug_keyboard() { # kind
  mkfifo "$work/keys"
  "$virtual_keyboard" "$1" <"$work/keys" >>"$work/keyboard.log" 2>&1 &
  keyboard_pid=$!
  session_pids+=($keyboard_pid)
  # Opened for reading too, so that this never waits for the keyboard to open its end.
  exec {keys}<>"$work/keys"
}
type_return() {
  kill -0 "$keyboard_pid" 2>/dev/null && echo 28 >&"$keys" && return 0
  cat "$work/keyboard.log" >&2
  return 1
}

# The two checks: the title of a native window suggests the profile it names, and the prompt's
# choice brings the browser forward by an activation token the compositor gave; an app rule
# scoped by the title opens the link at once.
check_title_and_app_rule() { # the window's desktop entry id
  make_corvane_default
  mkdir -p "$XDG_CONFIG_HOME/google-chrome" "$XDG_CONFIG_HOME/corvane"
  cat >"$XDG_CONFIG_HOME/google-chrome/Local State" <<'JSON'
{"profile":{"info_cache":{"Default":{"name":"Work"},"Profile 1":{"name":"Home"}},
            "profiles_order":["Default","Profile 1"]}}
JSON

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
  for _ in $(seq 100); do prompt_focused && break; sleep 0.1; done
  prompt_focused || fail "the prompt did not take the focus"
  type_return || fail "could not type into the prompt"
  wait_for_args "--profile-directory=Default
https://docs.example.com/from-wayland"
  # The browser comes forward by a token the prompt asked the compositor for as the user
  # answered it.
  local token
  token="$(cat "$work/chrome-tokens")"
  [ -n "$token" ] && [ "$token" != none ] || fail "Chrome was started without an activation token"
  kill "$window_pid" 2>/dev/null || true
  stop_corvane
  rm -f "$work/chrome-args" "$work/chrome-tokens"

  echo "2. An app rule scoped by the window's title opens the link at once."
  local app_rule
  app_rule="$(printf '[{"appID":"%s","profileID":"com.google.Chrome:Default"}]' "$1" | base64 -w0)"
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
}

# Where the compositor tells Corvane the keys held over a click in another app (GNOME Shell,
# through Corvane's extension): Alt held down on the test's keyboard as the link is clicked
# brings up the prompt over the app rule that would open it at once.
check_held_modifier() { # the window's desktop entry id
  echo "3. Alt held as the link is clicked brings up the prompt over an app rule."
  rm -f "$work/chrome-args" "$work/chrome-tokens"
  local app_rule
  app_rule="$(printf '[{"appID":"%s","profileID":"com.google.Chrome:Default"}]' "$1" | base64 -w0)"
  settings_plist >"$XDG_CONFIG_HOME/corvane/com.nerlo.corvane.plist" <<PLIST
  <key>version</key><integer>2</integer>
  <key>enabledBrowsers</key><array><string>com.google.Chrome</string></array>
  <key>appPins</key><data>$app_rule</data>
PLIST
  start_corvane
  open_window "Work — Inbox"
  echo +56 >&"$keys"
  click_link "https://docs.example.com/held-alt"
  for _ in $(seq 100); do prompt_focused && break; sleep 0.1; done
  echo -56 >&"$keys"
  prompt_focused || fail "with Alt held, the app rule answered: $(cat "$work/chrome-args" 2>/dev/null || echo nothing opened)"
  [ ! -s "$work/chrome-args" ] || fail "the app rule opened the link past the held Alt"
  type_return || fail "could not type into the prompt"
  wait_for_args "--profile-directory=Default
https://docs.example.com/held-alt"
  kill "$window_pid" 2>/dev/null || true
  stop_corvane
}
