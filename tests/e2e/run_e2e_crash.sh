#!/usr/bin/env bash
# End-to-end through a crash: the real Corvane under Xvfb takes a batch of links in one
# `corvane` call and is killed (SIGKILL) while it is still opening them. Every link `corvane`
# was told had been taken opens after the next start: the journal beside the settings kept it.
# Usage: run_e2e_crash.sh <path to the corvane executable>
set -euo pipefail

source "$(dirname "$0")/harness.sh" "$1"

count=3000
# Each launch is one line: the link.
cat >"$work/bin/fake-chrome" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$2" >>"$work/launches"
SCRIPT
chmod +x "$work/bin/fake-chrome"
: >"$work/launches"

chrome_with_a_rule_for_example_org
seq "$count" | sed 's|.*|https://www.example.org/crash/&?q=&|' >"$work/expected"

echo "1. One call hands over $count links; Corvane is killed while it opens them."
start_corvane
mapfile -t links <"$work/expected"
"$corvane" "${links[@]}" || fail "the hand-off failed"
kill -KILL "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""
opened_before="$(wc -l <"$work/launches")"
echo "   $opened_before of $count opened before the kill"
[ "$opened_before" -lt "$count" ] || fail "every link opened before the kill: nothing was tested"

echo "2. The next start opens the rest."
rm -f "$XDG_RUNTIME_DIR/corvane-links" # left by the killed instance: wait for the new one
start_corvane
deadline=$((SECONDS + 240))
until [ "$(sort -u "$work/launches" | wc -l)" -ge "$count" ]; do
  [ "$SECONDS" -lt "$deadline" ] \
    || fail "$(sort -u "$work/launches" | wc -l) of $count links opened after the restart"
  sleep 0.2
done
sort -u "$work/launches" | cmp -s - <(sort "$work/expected") \
  || fail "the links opened differ from those sent"
# Only the link being opened at the moment of the kill may open twice.
duplicates="$(sort "$work/launches" | uniq -d | wc -l)"
[ "$duplicates" -le 1 ] || fail "$duplicates links opened twice"
stop_corvane
[ ! -s "$XDG_CONFIG_HOME/corvane/pending-links" ] || fail "the journal still holds links"
echo "PASS"
