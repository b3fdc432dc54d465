#!/usr/bin/env bash
# End-to-end under load: the real Corvane under Xvfb with a site rule to a stand-in Chrome.
# 20 loops run `corvane <link>` 50 times each, all at once; every link opens exactly once, in
# its rule's profile, and the next click after the burst still opens.
# Usage: run_e2e_load.sh <path to the corvane executable>
set -euo pipefail

source "$(dirname "$0")/harness.sh" "$1"

loops=20
per_loop=50
total=$((loops * per_loop))

# Launches run side by side here, and the lines of several launches appended to one file
# could interleave: this Chrome writes each launch as one line (its arguments, each ended by
# the unit separator) in a single write.
us=$'\037'
cat >"$work/bin/fake-chrome" <<SCRIPT
#!/bin/sh
line=
for a in "\$@"; do line="\$line\$a$us"; done
printf '%s\n' "\$line" >>"$work/launches"
SCRIPT
chmod +x "$work/bin/fake-chrome"
: >"$work/launches"

seconds_since() { awk -v from="$1" -v now="$EPOCHREALTIME" 'BEGIN { printf "%.1f", now - from }'; }

launch_count() { wc -l <"$work/launches"; }

# Waits until `count` launches were recorded, for at most `seconds`.
wait_for_launches() { # count seconds
  local deadline=$((SECONDS + $2))
  while [ "$(launch_count)" -lt "$1" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$(launch_count) launches of $1 after $2 s"
    sleep 0.1
  done
}

chrome_with_a_rule_for_example_org
start_corvane

link_of() { printf 'https://www.example.org/load/%s/%s?n=%s-%s\n' "$1" "$2" "$1" "$2"; }

echo "1. $loops loops hand over $per_loop links each, all at once."
started=$EPOCHREALTIME
loop_pids=()
for loop in $(seq "$loops"); do
  (
    for i in $(seq "$per_loop"); do
      "$corvane" "https://www.example.org/load/$loop/$i?n=$loop-$i" 2>>"$work/client-errors" \
        || echo "$loop/$i" >>"$work/failed"
    done
  ) &
  loop_pids+=("$!")
done
wait "${loop_pids[@]}"
handed="$(seconds_since "$started")"
[ -f "$work/failed" ] && fail "$(wc -l <"$work/failed") hand-offs failed: $(head -3 "$work/client-errors")"
wait_for_launches "$total" 120
echo "   handed over in $handed s, all opened after $(seconds_since "$started") s"

# Each launch is the rule's profile and one link; together exactly the links sent, each once.
awk -F "$us" -v profile="--profile-directory=Profile 1" \
  'NF != 3 || $1 != profile || $3 != "" { print "a launch was not the rule'"'"'s: " $0 > "/dev/stderr"; bad = 1 }
   { print $2 }
   END { exit bad }' "$work/launches" | sort >"$work/opened" || fail "a launch was not as the rule says"
for loop in $(seq "$loops"); do
  for i in $(seq "$per_loop"); do link_of "$loop" "$i"; done
done | sort >"$work/expected"
duplicates="$(uniq -d "$work/opened")"
[ -z "$duplicates" ] || fail "opened more than once: $(echo "$duplicates" | head -3)"
cmp -s "$work/expected" "$work/opened" \
  || fail "the opened links differ from those sent: $(diff "$work/expected" "$work/opened" | head -5)"

echo "2. The next click after the burst opens."
started=$EPOCHREALTIME
"$corvane" "https://www.example.org/after-the-burst" || fail "the hand-off after the burst failed"
wait_for_launches $((total + 1)) 10
[ "$(tail -n 1 "$work/launches")" = "--profile-directory=Profile 1${us}https://www.example.org/after-the-burst${us}" ] \
  || fail "the link after the burst was not the one opened: $(tail -n 1 "$work/launches")"
echo "   opened after $(seconds_since "$started") s"

echo "3. Switches and text that is no link reach no browser; a link given with them opens alone."
"$corvane" -- --foo || true
"$corvane" -foo || true
"$corvane" relative/path && fail "corvane took a path for a link" # told, not handed over
"$corvane" -- "--user-data-dir=$work/evil" "www.example.org/no-scheme" || true
# After "--" a switch is refused (exit 1) while the link beside it still opens.
"$corvane" --foo=bar -- -foo "https://www.example.org/with-switches" \
  && fail "a switch after -- was not refused"
# Links are handled in order: once a link sent after them has opened, anything of the calls
# above that was going to reach a browser has.
"$corvane" "https://www.example.org/marker" || fail "the hand-off of the marker failed"
wait_for_launches $((total + 3)) 10
[ "$(launch_count)" -eq $((total + 3)) ] || fail "$(launch_count) launches, expected $((total + 3))"
[ "$(tail -n 2 "$work/launches")" = "--profile-directory=Profile 1${us}https://www.example.org/with-switches${us}
--profile-directory=Profile 1${us}https://www.example.org/marker${us}" ] \
  || fail "a browser got more than the rule's profile and the link: $(tail -n 3 "$work/launches")"

stop_corvane

echo "4. 100,000 site rules (as many as an import takes): a rule's link opens and SIGTERM quits."
{
  printf '  <key>version</key><integer>2</integer>\n'
  printf '  <key>enabledBrowsers</key><array><string>com.google.Chrome</string></array>\n'
  printf '  <key>pinned</key><dict>\n'
  seq 1 99999 | sed 's|.*|<key>site&.example.net</key><string>com.google.Chrome:Default</string>|'
  printf '<key>example.org</key><string>com.google.Chrome:Profile 1</string>\n  </dict>\n'
} | settings_plist >"$XDG_CONFIG_HOME/corvane/com.nerlo.corvane.plist"
: >"$work/launches"
start_corvane
started="$EPOCHREALTIME"
"$corvane" "https://www.example.org/among-many-rules" || fail "the link was not handed over"
wait_for_launches 1 30
[ "$(tail -n 1 "$work/launches")" = "--profile-directory=Profile 1${us}https://www.example.org/among-many-rules${us}" ] \
  || fail "the rule among 100,000 did not open the link: $(tail -n 1 "$work/launches")"
echo "   opened after $(seconds_since "$started") s"
# Settings opens here (no tray) with its Rules tab's lists over every rule; links still open.
settings=""
for _ in $(seq 150); do
  settings="$(xdotool search --onlyvisible --name "Corvane Settings" 2>/dev/null | head -n1)" || true
  [ -n "$settings" ] && break
  sleep 0.1
done
[ -n "$settings" ] || fail "Settings did not open"
started="$EPOCHREALTIME"
"$corvane" "https://www.example.org/with-settings-open" || fail "the link was not handed over"
wait_for_launches 2 30
echo "   opened after $(seconds_since "$started") s with Settings open"
stop_corvane
echo "PASS"
