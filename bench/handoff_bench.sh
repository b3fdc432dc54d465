#!/usr/bin/env bash
# What the hand-off adds to opening a link, side by side in one run, against a running Corvane
# (the real app under Xvfb with a stand-in Chrome):
#   trivial    starting /bin/true: what starting any program (a browser) costs anyway;
#   corvane    `corvane <link>` handing the link over and getting its acknowledgement;
#   corvane-app the full application handing the same link over (before it starts Qt): what the
#              hand-off cost while the desktop ran the application itself.
# The three run in turn, round after round, so they share the machine's moods.
# Usage: bench/handoff_bench.sh [build folder] [rounds]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
rounds="${2:-200}"
source "$here/../tests/e2e/harness.sh" "$build/src/app/corvane"
app="$build/src/app/corvane-app"

# Microseconds taken by one run of the command, from bash's own clock (no process of its own).
time_us() {
  local t0 t1
  t0=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || fail "$* failed"
  t1=$EPOCHREALTIME
  echo $(( (${t1/./} - ${t0/./}) ))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
p90() { sort -n | awk '{ v[NR] = $1 } END { print v[int(NR * 0.9 + 0.5)] }'; }
ms() { awk '{ printf "%.2f", $1 / 1000 }'; }

start_corvane
trivial=() client=() full=()
for i in $(seq "$rounds"); do
  trivial+=("$(time_us /bin/true)")
  client+=("$(time_us "$corvane" "https://bench.example/client/$i")")
  sleep 0.1 # the instance opens the link (starts the stand-in Chrome) before the next run
  full+=("$(time_us "$app" "https://bench.example/app/$i")")
  sleep 0.1
done
stop_corvane

report() { # name, values…
  local name="$1"; shift
  printf '%-12s median %6s ms   p90 %6s ms\n' "$name" \
    "$(printf '%s\n' "$@" | median | ms)" "$(printf '%s\n' "$@" | p90 | ms)"
}
echo "hand-off to a running Corvane, $rounds rounds:"
report trivial "${trivial[@]}"
report corvane "${client[@]}"
report corvane-app "${full[@]}"
t=$(printf '%s\n' "${trivial[@]}" | median)
c=$(printf '%s\n' "${client[@]}" | median)
printf 'corvane adds %s ms over starting a program directly (median against median)\n' \
  "$(echo "$c $t" | awk '{ printf "%.2f", ($1 - $2) / 1000 }')"
