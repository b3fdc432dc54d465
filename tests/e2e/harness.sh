# Shared by the end-to-end test and the whole-process timing: an Xvfb display, a user of its
# own, a stand-in Chrome that records its arguments, and starting and stopping Corvane.
# Source it with the path of the corvane executable as its argument.

corvane="$1"
work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  # A browser's last child processes may still be writing its cache for a moment; they are not
  # ours, so nothing tells when they are done.
  rm -rf "$work" 2>/dev/null || { sleep 1; rm -rf "$work"; }
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; [ -f "$work/app.log" ] && sed 's/^/  app: /' "$work/app.log" >&2; exit 1; }

# A display of our own: Xvfb takes a free number and writes it down once it accepts
# connections, so tests started side by side never share one (a socket seen at a number chosen
# here could be another test's server). A test of a Wayland session sets E2E_WITHOUT_X=1 and
# starts its compositor itself.
if [ "${E2E_WITHOUT_X:-}" != 1 ]; then
  display=""
  Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    # The number is whole once its line has ended.
    [ "$(tail -c 1 "$work/display" | od -An -c | tr -d ' ')" = '\n' ] \
      && { display="$(tr -d '\n' <"$work/display")"; break; }
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$display"
fi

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
printf '%s\n' "\${XDG_ACTIVATION_TOKEN:-none}" >>"$work/chrome-tokens"
SCRIPT
chmod +x "$work/bin/fake-chrome"
cat >"$XDG_DATA_HOME/applications/google-chrome.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Google Chrome
Exec=$work/bin/fake-chrome %U
Terminal=false
ENTRY

# openbox as the window manager, which gives a new window the focus as a desktop does; sets
# wm_pid. It reads its theme from the system's data folders.
start_openbox() {
  command -v openbox >/dev/null || fail "openbox is not installed"
  XDG_DATA_DIRS="$XDG_DATA_DIRS:/usr/share" openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW && return 0
    sleep 0.1
  done
  fail "openbox did not start: $(cat "$work/openbox.log")"
}

# Waits until the stand-in Chrome's record is the expected text.
wait_for_args() { # expected text
  for _ in $(seq 100); do
    if [ -f "$work/chrome-args" ] && [ "$(cat "$work/chrome-args")" = "$1" ]; then return 0; fi
    sleep 0.1
  done
  fail "Chrome got: $(cat "$work/chrome-args" 2>/dev/null || echo nothing); expected: $1"
}

start_corvane() { # [arguments]
  "$corvane" "$@" >>"$work/app.log" 2>&1 &
  app_pid=$!
  for _ in $(seq 2000); do
    [ -S "$XDG_RUNTIME_DIR/corvane-links" ] && return 0
    kill -0 "$app_pid" 2>/dev/null || fail "Corvane exited at start"
    sleep 0.005
  done
  fail "Corvane did not start listening"
}

stop_corvane() {
  kill -TERM "$app_pid"
  wait "$app_pid" || fail "Corvane did not quit cleanly on SIGTERM"
  app_pid=""
}

# The prompt: Corvane's visible window other than Settings (which opens at every start here:
# Xvfb has no tray).
wait_for_prompt() {
  for _ in $(seq 100); do
    local id
    for id in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
      case "$(xdotool getwindowname "$id" 2>/dev/null)" in
        "Corvane Settings") ;;
        *) echo "$id"; return 0 ;;
      esac
    done
    sleep 0.1
  done
  return 1
}

# Waits until Corvane's window is no longer on screen.
wait_for_closed() { # window
  for _ in $(seq 100); do
    xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | grep -qx "$1" || return 0
    sleep 0.1
  done
  return 1
}

# Corvane's settings file: the entries on standard input (property-list XML) inside its top
# dictionary.
settings_plist() {
  printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
    '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">' \
    '<plist version="1.0">' '<dict>'
  cat
  printf '%s\n' '</dict>' '</plist>'
}

# Skips the test (exit 77) where one of the programs it drives is not installed.
require_programs() { # program…
  local program
  for program in "$@"; do
    command -v "$program" >/dev/null || { echo "SKIP: $program is not installed"; exit 77; }
  done
}

# Chrome with two profiles, Work (Default) and Home (Profile 1).
chrome_with_two_profiles() {
  mkdir -p "$XDG_CONFIG_HOME/google-chrome" "$XDG_CONFIG_HOME/corvane"
  cat >"$XDG_CONFIG_HOME/google-chrome/Local State" <<'JSON'
{"profile":{"info_cache":{"Default":{"name":"Work"},"Profile 1":{"name":"Home"}},
            "profiles_order":["Default","Profile 1"]}}
JSON
}

# That Chrome, and Corvane's settings with Chrome on and a site rule sending example.org to Home.
chrome_with_a_rule_for_example_org() {
  chrome_with_two_profiles
  settings_plist >"$XDG_CONFIG_HOME/corvane/com.nerlo.corvane.plist" <<'PLIST'
  <key>version</key><integer>2</integer>
  <key>enabledBrowsers</key><array><string>com.google.Chrome</string></array>
  <key>pinned</key><dict><key>example.org</key><string>com.google.Chrome:Profile 1</string></dict>
PLIST
}

# Corvane as the https handler: its entry installed and named in the user's mimeapps.list.
make_corvane_default() {
  printf '[Desktop Entry]\nType=Application\nName=Corvane\nExec=%s %%U\n' "$corvane" \
    >"$XDG_DATA_HOME/applications/corvane.desktop"
  printf '[Default Applications]\nx-scheme-handler/http=corvane.desktop;\nx-scheme-handler/https=corvane.desktop;\n' \
    >"$XDG_CONFIG_HOME/mimeapps.list"
}
