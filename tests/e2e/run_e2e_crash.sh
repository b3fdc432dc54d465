#!/usr/bin/env bash
# End-to-end through crashes: the real Corvane under Xvfb, with a site rule, is killed
# (SIGKILL) while it is still opening links: first a batch of links in one `corvane` call, then
# bursts from many `corvane` calls at once, round after round. Every link `corvane` was told had
# been taken opens after the next start: the journal beside the settings kept it.
# Corvane waits for each start of the browser to end (for up to five seconds) before the next,
# so a stand-in held at a launch the test names keeps it there, mid-batch, until the kill.
# Usage: run_e2e_crash.sh <path to the corvane executable>
set -euo pipefail

source "$(dirname "$0")/harness.sh" "$1"

count=30
held_at=10
# Each launch by the rule (its profile and the link alone) is one line, written at once: the
# link. Any other launch goes to a file of its own. The launch whose line is number hold-at
# waits, its link in "holding", until "release" is there (a minute at most: it outlives Corvane).
cat >"$work/bin/fake-chrome" <<SCRIPT
#!/bin/sh
if [ "\$#" -eq 2 ] && [ "\$1" = "--profile-directory=Profile 1" ]; then
  printf '%s\n' "\$2" >>"$work/launches"
  if [ "\$(wc -l <"$work/launches")" = "\$(cat "$work/hold-at" 2>/dev/null)" ]; then
    printf '%s\n' "\$2" >"$work/holding.new" && mv "$work/holding.new" "$work/holding"
    for _ in \$(seq 6000); do [ -e "$work/release" ] && break; sleep 0.01; done
    rm "$work/holding"
  fi
else
  printf '%s\n' "\$*" >>"$work/not-by-rule"
fi
SCRIPT
chmod +x "$work/bin/fake-chrome"
: >"$work/launches"
trap ': >"$work/release"; cleanup' EXIT

# Names the launch to hold: the given number of launches from now.
hold_launch() { # launches from now
  rm -f "$work/release"
  echo $(($(wc -l <"$work/launches") + $1)) >"$work/hold-at"
}
wait_until_held() {
  local deadline=$((SECONDS + 30))
  until [ -e "$work/holding" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the launch to hold never came"
    sleep 0.01
  done
}
# Lets the held launch end, once Corvane is gone.
release_held() {
  : >"$work/release"
  local deadline=$((SECONDS + 30))
  while [ -e "$work/holding" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the held launch did not end"
    sleep 0.01
  done
}

chrome_with_a_rule_for_example_org
seq "$count" | sed 's|.*|https://www.example.org/crash/&?q=&|' >"$work/expected"

echo "1. One call hands over $count links; Corvane is killed while it opens link $held_at."
start_corvane
mapfile -t links <"$work/expected"
hold_launch "$held_at"
"$corvane" "${links[@]}" || fail "the hand-off failed"
wait_until_held
kill -KILL "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""
held="$(cat "$work/holding")"
release_held
opened_before="$(wc -l <"$work/launches")"
echo "   $opened_before of $count opened before the kill"
[ "$opened_before" -eq "$held_at" ] || fail "$opened_before links opened before the kill, not $held_at"

echo "2. The next start opens the rest."
rm -f "$XDG_RUNTIME_DIR/corvane-links" # left by the killed instance: wait for the new one
start_corvane
deadline=$((SECONDS + 60))
until [ "$(sort -u "$work/launches" | wc -l)" -ge "$count" ]; do
  [ "$SECONDS" -lt "$deadline" ] \
    || fail "$(sort -u "$work/launches" | wc -l) of $count links opened after the restart"
  sleep 0.2
done
sort -u "$work/launches" | cmp -s - <(sort "$work/expected") \
  || fail "the links opened differ from those sent"
# Only the link being opened at the moment of the kill may open twice.
duplicates="$(sort "$work/launches" | uniq -d)"
[ -z "$duplicates" ] || [ "$duplicates" = "$held" ] || fail "opened twice: $duplicates"
stop_corvane
[ ! -s "$XDG_CONFIG_HOME/corvane/pending-links" ] || fail "the journal still holds links"

rounds=5
clients=5
calls=5     # by each client
per_call=3  # links in each call
per_round=$((clients * calls * per_call))
echo "3. $rounds rounds: $clients clients hand over $per_round links, $per_call to a call, and Corvane is killed mid-burst."
# These clients only hand over. One that finds no instance would start Corvane in its own place
# (corvane-app beside it), while here the test restarts it; this copy has no app to start, so a
# call made while Corvane is down fails, as a call must when nobody takes its links.
mkdir -p "$work/client"
cp "$corvane" "$work/client/corvane"

opened_of() { # round
  grep -c "^https://www\.example\.org/burst/$1/" "$work/launches" || true
}
# Each client's calls, one after another: a call's links are "taken" when it exited 0 (the
# client was told so), else "failed". Its last two calls wait for the kill, so the burst is
# never over before it. After a failed call the client waits for Corvane to be back before its next
# one, so that the restarted instance takes new links while it opens those the killed one left.
burst_client() { # round client
  local call i links deadline
  for call in $(seq "$calls"); do
    if [ "$call" -eq $((calls - 1)) ]; then
      deadline=$((SECONDS + 60))
      until [ -e "$work/round$1/killed" ] || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.01; done
    fi
    links=()
    for i in $(seq $(((call - 1) * per_call + 1)) $((call * per_call))); do
      links+=("https://www.example.org/burst/$1/$2/$i?q=$1-$2-$i")
    done
    if "$work/client/corvane" "${links[@]}" 2>>"$work/round$1/errors"; then
      printf '%s\n' "${links[@]}" >>"$work/round$1/taken.$2"
    else
      printf '%s\n' "${links[@]}" >>"$work/round$1/failed.$2"
      deadline=$((SECONDS + 60))
      until [ -e "$work/round$1/restarted" ] || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.02; done
    fi
  done
}
taken_of() { # round
  cat "$work/round$1"/taken.* 2>/dev/null | wc -l
}

client_pids=()
# A failed round leaves no client behind.
trap 'kill "${client_pids[@]}" 2>/dev/null || true; : >"$work/release"; cleanup' EXIT
start_corvane
started=$SECONDS
for round in $(seq "$rounds"); do
  mkdir "$work/round$round"
  # Held at a different launch of each burst, and killed once more links wait behind it.
  hold_at=$(((round - 1) * 8 + 1))
  kill_at=$((hold_at + 2 * per_call))
  hold_launch "$hold_at"
  client_pids=()
  for client in $(seq "$clients"); do
    burst_client "$round" "$client" &
    client_pids+=("$!")
  done
  wait_until_held
  deadline=$((SECONDS + 60))
  until [ "$(taken_of "$round")" -ge "$kill_at" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "round $round: $(taken_of "$round") links taken after 60 s"
    sleep 0.01
  done
  running=0
  for pid in "${client_pids[@]}"; do kill -0 "$pid" 2>/dev/null && running=$((running + 1)); done
  [ "$running" -gt 0 ] || fail "round $round: the burst was over before the kill"
  kill -KILL "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
  : >"$work/round$round/killed"
  [ "$(opened_of "$round")" -lt "$(taken_of "$round")" ] \
    || fail "round $round: every link taken had opened: the kill was not mid-batch"
  at_kill="$(taken_of "$round") taken, $(opened_of "$round") opened"
  release_held
  rm -f "$XDG_RUNTIME_DIR/corvane-links" # left by the killed instance: wait for the new one
  start_corvane
  : >"$work/round$round/restarted"
  # The clients go on; calls made while Corvane was down failed.
  deadline=$((SECONDS + 120))
  for pid in "${client_pids[@]}"; do
    while kill -0 "$pid" 2>/dev/null; do
      [ "$SECONDS" -lt "$deadline" ] || fail "round $round: the clients did not finish"
      sleep 0.05
    done
    wait "$pid"
  done
  # Every link a client was told was taken opens.
  sort -u "$work/round$round"/taken.* >"$work/round$round/taken" 2>/dev/null || : >"$work/round$round/taken"
  deadline=$((SECONDS + 120))
  while :; do
    grep "^https://www\.example\.org/burst/$round/" "$work/launches" | sort -u >"$work/round$round/opened" || true
    missing="$(comm -23 "$work/round$round/taken" "$work/round$round/opened" | wc -l)"
    [ "$missing" -eq 0 ] && break
    [ "$SECONDS" -lt "$deadline" ] || fail "round $round: $missing links taken were never opened: $(comm -23 "$work/round$round/taken" "$work/round$round/opened" | head -3)"
    sleep 0.1
  done
  failed="$(cat "$work/round$round"/failed.* 2>/dev/null | wc -l)"
  echo "   round $round: killed at $at_kill; $(wc -l <"$work/round$round/taken") taken, all opened; $failed in failed calls ($(sort -u "$work/round$round"/failed.* 2>/dev/null | comm -12 - "$work/round$round/opened" | wc -l) of them opened anyway)"
done
echo "   $rounds rounds in $((SECONDS - started)) s"
stop_corvane
# Only the link being opened at the moment of its round's kill may open twice, and nothing
# opens more.
duplicates=0
for round in $(seq "$rounds"); do
  twice="$(grep "^https://www\.example\.org/burst/$round/" "$work/launches" | sort | uniq -d)"
  [ "$(printf '%s' "$twice" | grep -c .)" -le 1 ] || fail "round $round: links opened twice: $twice"
  [ -z "$twice" ] || duplicates=$((duplicates + 1))
done
echo "   $duplicates links opened twice in $rounds kills"
thrice="$(grep "^https://www\.example\.org/burst/" "$work/launches" | sort | uniq -c | awk '$1 > 2' | head -3)"
[ -z "$thrice" ] || fail "links opened more than twice: $thrice"
echo "   why calls failed: $(cat "$work"/round*/errors 2>/dev/null | sort | uniq -c | sort -rn | head -3 | sed "s/^ *//" | paste -sd ";")"
[ ! -e "$work/not-by-rule" ] || fail "a launch was not the rule's: $(head -3 "$work/not-by-rule")"
[ ! -s "$XDG_CONFIG_HOME/corvane/pending-links" ] || fail "the journal still holds links"
echo "PASS"
