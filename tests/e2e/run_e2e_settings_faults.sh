#!/usr/bin/env bash
# End-to-end: the real Corvane with its settings folder on a full disk, then on a read-only one.
# Links keep reaching the browser, the user is told once, the old file stays whole, and what
# could not be saved is saved once there is room again.
# The small disks are mounts in a mount namespace of our own: as root, or as root of a user
# namespace. Where neither can be made, a read-only folder is made with chmod (not as root,
# who ignores it) and the full disk is skipped; with nothing left to test the run is skipped.
# Usage: run_e2e_settings_faults.sh <path to the corvane executable>
set -euo pipefail

if [ "${CORVANE_E2E_OWN_MOUNTS-}" = "" ]; then
  if unshare -m true 2>/dev/null; then
    CORVANE_E2E_OWN_MOUNTS=yes exec unshare -m "$0" "$@"
  elif unshare -rm true 2>/dev/null; then
    CORVANE_E2E_OWN_MOUNTS=yes exec unshare -rm "$0" "$@"
  elif [ "$(id -u)" != 0 ]; then
    echo "SKIP (full disk only): no mount namespace can be made here"
    export CORVANE_E2E_OWN_MOUNTS=no
  else
    echo "SKIP: no mount namespace can be made here, and root writes to any folder"
    exit 77
  fi
fi

source "$(dirname "$0")/harness.sh" "$1"

settings_dir="$XDG_CONFIG_HOME/corvane"
settings_file="$settings_dir/com.nerlo.corvane.plist"
mkdir -p "$settings_dir" "$XDG_CONFIG_HOME/google-chrome"
unmount_settings() { mountpoint -q "$settings_dir" && umount "$settings_dir" || true; }
trap 'unmount_settings; chmod u+w "$settings_dir" 2>/dev/null || true; cleanup' EXIT

cat >"$XDG_CONFIG_HOME/google-chrome/Local State" <<'JSON'
{"profile":{"info_cache":{"Default":{"name":"Work"},"Profile 1":{"name":"Home"}},
            "profiles_order":["Default","Profile 1"]}}
JSON
make_corvane_default

# Chrome on, its profiles not stored yet: reading them at start is a change to save.
write_settings() {
  settings_plist >"$settings_file" <<'PLIST'
  <key>version</key><integer>2</integer>
  <key>enabledBrowsers</key><array><string>com.google.Chrome</string></array>
  <key>somethingElse</key><string>kept</string>
PLIST
  cp "$settings_file" "$work/settings-before"
}

# Corvane's visible windows of one kind: DIALOG (an alert) or UTILITY (the prompt).
windows_of_type() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q "= _NET_WM_WINDOW_TYPE_$1" && echo "$id"
  done
  return 0
}

wait_for_alert() {
  for _ in $(seq 100); do
    [ -n "$(windows_of_type DIALOG)" ] && return 0
    sleep 0.1
  done
  fail "no alert told that the settings could not be saved"
}

# Sends a link and prints the prompt's window once it is up.
prompt_for() { # link
  "$corvane" "$1" || fail "the second instance failed"
  local prompt=""
  for _ in $(seq 100); do
    prompt="$(windows_of_type UTILITY | head -n 1)"
    [ -n "$prompt" ] && { echo "$prompt"; return 0; }
    sleep 0.1
  done
  fail "the prompt did not appear for $1"
}

# One link through the prompt, answered with a digit key while the alert is still open.
route_through_prompt() { # link key expected-profile-directory
  rm -f "$work/chrome-args"
  local prompt
  prompt="$(prompt_for "$1")" || exit 1
  xdotool windowfocus --sync "$prompt" key "$2" || fail "could not type into the prompt"
  for _ in $(seq 100); do
    [ "$(cat "$work/chrome-args" 2>/dev/null)" = "--profile-directory=$3
$1" ] && return 0
    sleep 0.1
  done
  fail "Chrome got: $(cat "$work/chrome-args" 2>/dev/null || echo nothing); expected $3 and $1"
}

# After the failures so far: one alert on screen, though more than one write failed, and the
# old settings file untouched, with nothing left beside it.
expect_told_once() { # the file's neighbours
  for _ in $(seq 100); do
    [ "$(grep -c "save the settings file" "$work/app.log")" -ge 2 ] && break
    sleep 0.1
  done
  # Corvane's windows reach the screen in the order it shows them: once a prompt shown after
  # the second failure is up, an alert for that failure would be too. Escape leaves it unsaved.
  local prompt
  prompt="$(prompt_for "https://marker.example/")" || exit 1
  [ "$(windows_of_type DIALOG | wc -l)" = 1 ] || fail "$(windows_of_type DIALOG | wc -l) alerts, not one"
  xdotool windowfocus --sync "$prompt" key Escape || fail "could not type into the prompt"
  wait_for_closed "$prompt" || fail "the marker's prompt stayed open"
  [ "$(grep -c "save the settings file" "$work/app.log")" -ge 2 ] \
    || fail "fewer than two writes failed, so telling once was not tested"
  cmp -s "$settings_file" "$work/settings-before" || fail "the settings file was changed"
  [ "$(ls -A "$settings_dir" | tr '\n' ' ')" = "$1" ] \
    || fail "the settings folder holds: $(ls -A "$settings_dir" | tr '\n' ' ')"
}

if [ "$CORVANE_E2E_OWN_MOUNTS" = yes ]; then
  echo "1. Settings on a full disk: links route, one alert, and the choices are saved once there is room."
  mount -t tmpfs -o size=64k,mode=0755 corvane-full "$settings_dir"
  write_settings
  cat /dev/zero >"$settings_dir/filler" 2>/dev/null || true
  : >"$work/app.log"
  start_corvane
  wait_for_alert
  route_through_prompt "https://one.example/a" 2 "Profile 1"
  route_through_prompt "https://two.example/b" 1 "Default"
  # The journal of links taken is made, and stays empty: nothing fits, and links route anyway.
  expect_told_once "com.nerlo.corvane.plist filler pending-links "
  [ ! -s "$settings_dir/pending-links" ] || fail "the journal holds links on a full disk"
  rm "$settings_dir/filler"
  route_through_prompt "https://three.example/c" 2 "Profile 1"
  for _ in $(seq 50); do
    grep -q "<key>three.example</key>" "$settings_file" && break
    sleep 0.1
  done
  for site in one two three; do
    grep -q "<key>$site.example</key>" "$settings_file" || fail "the choice for $site.example was lost"
  done
  grep -q "<string>kept</string>" "$settings_file" || fail "an unknown setting was lost"
  [ "$(windows_of_type DIALOG | wc -l)" = 1 ] || fail "a write that worked raised an alert"
  stop_corvane
  unmount_settings
fi

echo "2. Settings in a read-only folder: links route, one alert, the file is left as it was."
if [ "$CORVANE_E2E_OWN_MOUNTS" = yes ]; then
  # Root ignores permission bits; a read-only mount holds for everyone.
  mount -t tmpfs -o size=64k,mode=0755 corvane-ro "$settings_dir"
  write_settings
  mount -o remount,bind,ro "$settings_dir"
else
  write_settings
  chmod a-w "$settings_dir"
fi
touch "$settings_dir/probe" 2>/dev/null && fail "the settings folder is still writable"
: >"$work/app.log"
start_corvane
wait_for_alert
route_through_prompt "https://one.example/a" 2 "Profile 1"
route_through_prompt "https://two.example/b" 1 "Default"
expect_told_once "com.nerlo.corvane.plist "
stop_corvane
cmp -s "$settings_file" "$work/settings-before" || fail "the settings file was changed at quit"

echo "PASS"
