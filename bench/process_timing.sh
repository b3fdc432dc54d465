#!/usr/bin/env bash
# Whole-process timing of the real Corvane under Xvfb, with a stand-in Chrome:
#   start      from starting corvane to its listening for links (settings and profiles read);
#   hand-off   from running `corvane <link>` to Chrome being started with the rule's profile.
# Usage: bench/process_timing.sh [build folder] [rounds]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
rounds="${2:-20}"
source "$here/../tests/e2e/harness.sh" "$build/src/app/corvane"

now_us() { echo $(( $(date +%s%N) / 1000 )); }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# 20 Chrome profiles, a site rule and a history of 10,000 remembered choices.
mkdir -p "$XDG_CONFIG_HOME/google-chrome" "$XDG_CONFIG_HOME/corvane"
{
  printf '{"profile":{"info_cache":{'
  for i in $(seq 0 19); do
    [ "$i" -gt 0 ] && printf ','
    printf '"Profile %d":{"name":"Person %d","user_name":"p%d@example.com"}' "$i" "$i" "$i"
  done
  printf '}}}'
} >"$XDG_CONFIG_HOME/google-chrome/Local State"
{
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>\n'
  printf '<key>version</key><integer>2</integer>\n'
  printf '<key>enabledBrowsers</key><array><string>com.google.Chrome</string></array>\n'
  printf '<key>pinned</key><dict><key>example.org</key><string>com.google.Chrome:Profile 7</string></dict>\n'
  printf '<key>siteChoices</key><dict>\n'
  for i in $(seq 1 10000); do printf '<key>site%d.example.com</key><string>com.google.Chrome:Profile %d</string>\n' "$i" $((i % 20)); done
  printf '</dict>\n</dict></plist>\n'
} >"$XDG_CONFIG_HOME/corvane/com.nerlo.corvane.plist"

starts=()
for _ in $(seq "$rounds"); do
  t0=$(now_us); start_corvane; t1=$(now_us)
  starts+=($((t1 - t0)))
  stop_corvane
done

start_corvane
handoffs=()
for i in $(seq "$rounds"); do
  rm -f "$work/chrome-args"
  t0=$(now_us)
  "$corvane" "https://www.example.org/item/$i"
  until grep -q "item/$i\$" "$work/chrome-args" 2>/dev/null; do sleep 0.001; done
  t1=$(now_us)
  handoffs+=($((t1 - t0)))
done
stop_corvane

printf 'start (to listening), median of %d:   %s ms\n' "$rounds" \
  "$(printf '%s\n' "${starts[@]}" | median | awk '{ printf "%.1f", $1 / 1000 }')"
printf 'hand-off (to Chrome started), median of %d: %s ms\n' "$rounds" \
  "$(printf '%s\n' "${handoffs[@]}" | median | awk '{ printf "%.1f", $1 / 1000 }')"
