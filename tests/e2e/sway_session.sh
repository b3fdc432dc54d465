# A headless Sway for the end-to-end tests, sourced after wayland_session.sh:
#   start_sway [extra configuration]  starts it (as nobody when run as root, in a runtime folder
#                                     of its own whose sockets root's clients reach by path) and
#                                     exports the session's environment; a session bus set in
#                                     DBUS_SESSION_BUS_ADDRESS reaches its clients (swaybar) too
#   open_window TITLE                 a foot window that runs xdg-open on the link click_link writes
#   prompt_focused                    true while Corvane's prompt (not Settings) has the focus
#   type_return                       Return, through wtype

start_sway() { # [extra configuration]
  chmod 755 "$work"
  sway_run="$work/sway-run"
  mkdir -m 700 "$sway_run"
  printf 'output HEADLESS-1 resolution 1280x800\ndefault_border none\n%s\n' "${1:-}" >"$work/sway.conf"
  chmod 644 "$work/sway.conf"
  local as_sway_user=()
  if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$sway_run"
    as_sway_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  env -i PATH="$PATH" HOME="$work" XDG_RUNTIME_DIR="$sway_run" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman ${DBUS_SESSION_BUS_ADDRESS:+DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS"} \
    "${as_sway_user[@]}" sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
  sway_pid=$!
  session_pids+=($sway_pid)
  for _ in $(seq 150); do
    SWAYSOCK="$(ls "$sway_run"/sway-ipc.*.sock 2>/dev/null | head -n1)" || true
    [ -n "$SWAYSOCK" ] && [ -S "$sway_run/wayland-1" ] && break
    kill -0 "$sway_pid" 2>/dev/null || fail "sway did not start: $(cat "$work/sway.log")"
    sleep 0.1
  done
  [ -n "$SWAYSOCK" ] || fail "sway made no IPC socket"
  export SWAYSOCK WAYLAND_DISPLAY="$sway_run/wayland-1" XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=sway
  export QT_QPA_PLATFORM=wayland LANG=C.UTF-8
  printf '[Desktop Entry]\nType=Application\nName=foot\nExec=foot\n' >"$XDG_DATA_HOME/applications/foot.desktop"
}

# The focused native window sends `link` through xdg-open once `go` appears, as a click in it
# would.
open_window() { # title
  rm -f "$work/go"
  foot --title "$1" sh -c "while [ ! -e '$work/go' ]; do sleep 0.05; done; xdg-open \"\$(cat '$work/go')\"; sleep 120" \
    >>"$work/foot.log" 2>&1 &
  window_pid=$!
  for _ in $(seq 100); do
    swaymsg -t get_tree 2>/dev/null | grep -q "\"pid\": $window_pid" && return 0
    sleep 0.1
  done
  fail "the window \"$1\" did not appear"
}

# The prompt is Corvane's window other than Settings.
prompt_focused() {
  swaymsg -t get_tree 2>/dev/null | python3 -c '
import json, sys
def walk(node):
    if node.get("focused") and node.get("pid") == int(sys.argv[1]) and node.get("name") != "Corvane Settings":
        sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []): walk(child)
walk(json.load(sys.stdin)); sys.exit(1)' "$app_pid"
}
# wtype's keyboard is new to the seat, and Sway re-enters the focused window with its keymap:
# a key pressed at once would arrive as already down at the enter, which the prompt rightly
# takes for a key held from before. The pause lets the enter come first.
type_return() { wtype -s 300 -k Return; }
