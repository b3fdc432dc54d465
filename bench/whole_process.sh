#!/usr/bin/env bash
# The whole-process benchmark: the real Corvane under Xvfb with a tray and a focus watch
# (bench_desktop_probe), a stand-in Chrome that records when it starts (bench_browser), 20 Chrome
# profiles and a settings file of 10,000 remembered choices. Every figure is taken in this one run:
#   direct exec     starting the stand-in browser directly, to its first instruction;
#   rule path       `corvane <link>` for a pinned site, to the stand-in browser started;
#   warm prompt     `corvane <link>` for a site without a rule, to the prompt being the active window;
#   cold start      `corvane <link>` with no Corvane running, to the prompt being the active window,
#                   with the 10,000 choices and with an empty settings file, beside a bare Qt window
#                   (bench_bare_window) started the same way, for what Qt alone costs here;
#   first-prompt RSS  the instance's resident memory once its first prompt has shown (cold start),
#                   beside the bare window's once shown;
#   idle RSS        the instance's resident memory after start, before any link;
#   warm RSS        the same after the timed rounds, once every path (and the prompt) has run;
#   RSS after load  the same after 1,000 more links through the rule path and 100 through the prompt.
# It ends with each goal's figure beside what it is held against, taken in this same run.
# Usage: bench/whole_process.sh [build folder] [rounds]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
rounds="${2:-30}"
source "$here/../tests/e2e/harness.sh" "$build/src/app/corvane"
browser="$build/bench/bench_browser"
probe="$build/bench/bench_desktop_probe"
bare_window="$build/bench/bench_bare_window"
command -v xdotool >/dev/null || fail "xdotool is needed to answer the prompt"

us_now() { echo "${EPOCHREALTIME/./}"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
p90() { sort -n | awk '{ v[NR] = $1 } END { print v[int(NR * 0.9 + 0.5)] }'; }
ms() { awk '{ printf "%.1f", $1 / 1000 }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k / 1024 }'; }
# Waiting without starting a process per look (a sleep or grep each millisecond would take the
# machine's cores from what is measured); the stand-ins record their own times, so looking less
# often changes no figure.
exec {nap_fd}<> <(:)
nap() { read -r -t 0.01 -u "$nap_fd" || true; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$app_pid/status"; }

# The stand-in browser as Chrome, 20 profiles, a rule for example.org and 10,000 choices.
export BENCH_BROWSER_LOG="$work/launches"
cat >"$XDG_DATA_HOME/applications/google-chrome.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Google Chrome
Exec=$browser %U
Terminal=false
ENTRY
mkdir -p "$XDG_CONFIG_HOME/google-chrome" "$XDG_CONFIG_HOME/corvane"
{
  printf '{"profile":{"info_cache":{'
  for i in $(seq 0 19); do
    [ "$i" -gt 0 ] && printf ','
    printf '"Profile %d":{"name":"Person %d","user_name":"p%d@example.com"}' "$i" "$i" "$i"
  done
  printf '}}}'
} >"$XDG_CONFIG_HOME/google-chrome/Local State"
settings="$XDG_CONFIG_HOME/corvane/com.nerlo.corvane.plist"
{
  printf '<key>version</key><integer>2</integer>\n'
  printf '<key>enabledBrowsers</key><array><string>com.google.Chrome</string></array>\n'
  printf '<key>pinned</key><dict><key>example.org</key><string>com.google.Chrome:Profile 7</string></dict>\n'
  printf '<key>siteChoices</key><dict>\n'
  for i in $(seq 1 10000); do printf '<key>site%d.example.com</key><string>com.google.Chrome:Profile %d</string>\n' "$i" $((i % 20)); done
  printf '</dict>\n'
} | settings_plist >"$settings"
cp "$settings" "$work/settings.start"
make_corvane_default

# A session bus, as every desktop has: without one Qt starts a bus of its own (dbus-launch) the
# first time it looks for a tray, which no user's start pays.
bus_info="$(dbus-daemon --session --fork --print-address=1 --print-pid=1)" || fail "no session bus"
export DBUS_SESSION_BUS_ADDRESS="$(head -n1 <<<"$bus_info")"
bus_pid="$(tail -n1 <<<"$bus_info")"

# The desktop: a tray (so Corvane lives in it and opens no window at start) and the focus watch.
"$probe" >"$work/probe" 2>"$work/probe.err" &
probe_pid=$!
trap 'kill "$probe_pid" "$bus_pid" 2>/dev/null || true; cleanup' EXIT
for _ in $(seq 100); do grep -q '^ready$' "$work/probe" 2>/dev/null && break; sleep 0.05; done
grep -q '^ready$' "$work/probe" || fail "the desktop probe did not start: $(cat "$work/probe.err")"

# The settings as Corvane leaves them: its first start reads the browsers' profiles and stores
# their lists, which every later start (a login, an update) finds in place and doesn't write.
cp "$work/settings.start" "$settings"
start_corvane
sleep 1
stop_corvane
grep -q browserProfiles "$settings" || fail "Corvane did not store the profile lists"
cp "$settings" "$work/settings.start"

# The start time the stand-in recorded for a link, once it has.
launch_us() { # link
  local line t args
  for _ in $(seq 1000); do
    if [ -f "$BENCH_BROWSER_LOG" ]; then
      while IFS=$'\t' read -r t args; do
        [ "${args##*	}" = "$1" ] && { echo "$t"; return 0; }
      done <"$BENCH_BROWSER_LOG"
    fi
    nap
  done
  fail "the browser was not started for $1"
}
# The first window of the instance that became active after a moment: "<µs> <window>".
active_after() { # µs
  local t window pid title
  for _ in $(seq 1000); do
    while read -r t kind window pid title; do
      [ "$kind" = active ] && [ "$t" -gt "$1" ] && [ "$pid" = "$app_pid" ] &&
        { echo "$t $window"; return 0; }
    done <"$work/probe"
    nap
  done
  fail "no window of Corvane became active"
}
# Answers the prompt in the active window with its suggestion, as a user pressing Return does.
choose() { # window
  xdotool key Return >/dev/null 2>&1 || fail "could not type into the prompt"
}

# Cold start: no instance runs; the desktop runs `corvane <link>`, which becomes the instance.
cold_rounds=$(( rounds < 10 ? rounds : 10 ))
cold_start() { # array to add to, link, [array of RSS once shown]
  local -n times="$1"
  local t0 t window
  t0=$(us_now)
  "$corvane" "$2" >>"$work/app.log" 2>&1 &
  app_pid=$!
  read -r t window < <(active_after "$t0")
  times+=($((t - t0)))
  if [ -n "${3:-}" ]; then
    local -n sizes="$3"
    sleep 0.5
    sizes+=($(rss_kb))
  fi
  choose "$window"
  launch_us "$2" >/dev/null
  stop_corvane
}
cold=() cold_empty=() bare=() shown_rss=() bare_rss=()
for i in $(seq "$cold_rounds"); do
  cp "$work/settings.start" "$settings"
  cold_start cold "https://cold$i.example.net/" shown_rss
  printf '<key>version</key><integer>2</integer>
<key>enabledBrowsers</key><array><string>com.google.Chrome</string></array>
' | settings_plist >"$settings"
  cold_start cold_empty "https://empty$i.example.net/"
  t0=$(us_now)
  "$bare_window" &
  app_pid=$!
  read -r t _ < <(active_after "$t0")
  bare+=($((t - t0)))
  sleep 0.5
  bare_rss+=($(rss_kb))
  kill "$app_pid"
  wait "$app_pid" || true
done

# Warm: the instance in the tray, idle.
cp "$work/settings.start" "$settings"
start_corvane
sleep 3
idle_rss=$(rss_kb)

direct=() rule=() warm=()
for i in $(seq "$rounds"); do
  link="https://direct.example.org/$i"
  t0=$(us_now); "$browser" "$link"; direct+=($(( $(launch_us "$link") - t0 )))

  link="https://www.example.org/rule/$i"
  t0=$(us_now); "$corvane" "$link"; rule+=($(( $(launch_us "$link") - t0 )))

  link="https://warm$i.example.net/"
  t0=$(us_now); "$corvane" "$link"
  read -r t window < <(active_after "$t0")
  warm+=($((t - t0)))
  choose "$window"
  launch_us "$link" >/dev/null
done

# Every path has run once now: fonts, text shaping and the prompt's code are in memory.
sleep 3
warm_rss=$(rss_kb)

# The load: 1,000 links through the rule path, 100 through the prompt.
for i in $(seq 1000); do "$corvane" "https://www.example.org/load/$i"; done
launch_us "https://www.example.org/load/1000" >/dev/null
for i in $(seq 100); do
  link="https://prompt$i.example.net/"
  t0=$(us_now); "$corvane" "$link"
  read -r _ window < <(active_after "$t0")
  choose "$window"
  launch_us "$link" >/dev/null
done
sleep 3
load_rss=$(rss_kb)
stop_corvane

report() { # what, values…
  local what="$1"; shift
  printf '| %-58s | %7s ms | %7s ms |\n' "$what" \
    "$(printf '%s\n' "$@" | median | ms)" "$(printf '%s\n' "$@" | p90 | ms)"
}
d=$(printf '%s\n' "${direct[@]}" | median)
r=$(printf '%s\n' "${rule[@]}" | median)
echo "Corvane $(git -C "$here/.." describe --always --dirty 2>/dev/null || echo '?'), $(nproc) cores, $(uname -sr)"
echo "$rounds rounds side by side (cold starts: $cold_rounds each); medians and 90th percentiles"
echo
printf '| %-58s | %10s | %10s |\n' what median p90
printf '|%s|%s|%s|\n' "$(printf -- '-%.0s' $(seq 60))" "------------" "------------"
report "direct exec of the stand-in browser" "${direct[@]}"
report "rule path: \`corvane <link>\` to the browser started" "${rule[@]}"
report "warm prompt: \`corvane <link>\` to the prompt active" "${warm[@]}"
report "cold start: \`corvane <link>\` to the prompt active" "${cold[@]}"
report "cold start, empty settings file" "${cold_empty[@]}"
report "cold start of a bare Qt window (one QLabel), for scale" "${bare[@]}"
printf '| %-58s | %10s | %10s |\n' "RSS once the first prompt has shown (cold start)" \
  "$(mb "$(printf '%s\n' "${shown_rss[@]}" | median)")" ""
printf '| %-58s | %10s | %10s |\n' "RSS of the bare Qt window once shown, for scale" \
  "$(mb "$(printf '%s\n' "${bare_rss[@]}" | median)")" ""
printf '| %-58s | %10s | %10s |\n' "idle RSS (after start, before any link)" "$(mb "$idle_rss")" ""
printf '| %-58s | %10s | %10s |\n' "warm RSS (after the timed rounds)" "$(mb "$warm_rss")" ""
printf '| %-58s | %10s | %10s |\n' "RSS after 1,000 more rule links and 100 prompt links" "$(mb "$load_rss")" ""
echo
printf 'the rule path adds %s ms over a direct start (median against median)\n' \
  "$(echo "$r $d" | awk '{ printf "%.1f", ($1 - $2) / 1000 }')"
printf 'memory: %s MB from idle to warm, then %s MB over the load\n' \
  "$(awk -v a="$idle_rss" -v b="$warm_rss" 'BEGIN { printf "%+.1f", (b - a) / 1024 }')" \
  "$(awk -v a="$warm_rss" -v b="$load_rss" 'BEGIN { printf "%+.1f", (b - a) / 1024 }')"

# Each goal beside what it is held against, from this run's medians.
c=$(printf '%s\n' "${cold[@]}" | median)
b=$(printf '%s\n' "${bare[@]}" | median)
w=$(printf '%s\n' "${warm[@]}" | median)
srss=$(printf '%s\n' "${shown_rss[@]}" | median)
brss=$(printf '%s\n' "${bare_rss[@]}" | median)
goal() { # text, met (1/0)
  printf '%-4s %s\n' "$([ "$2" = 1 ] && echo met || echo MISS)" "$1"
}
echo
echo "goals:"
goal "cold start $(echo "$c" | ms) ms ≤ 1.25 × the bare window's $(echo "$b" | ms) ms = $(awk -v b="$b" 'BEGIN { printf "%.1f", b * 1.25 / 1000 }') ms" \
  "$(awk -v c="$c" -v b="$b" 'BEGIN { print (c <= 1.25 * b) ? 1 : 0 }')"
goal "first-prompt RSS $(mb "$srss") ≤ the shown bare window's $(mb "$brss") + 5 MB" \
  "$(awk -v s="$srss" -v b="$brss" 'BEGIN { print (s <= b + 5 * 1024) ? 1 : 0 }')"
goal "RSS after 1,000 more links $(mb "$load_rss") ≤ first-prompt RSS + 1 MB" \
  "$(awk -v l="$load_rss" -v s="$srss" 'BEGIN { print (l <= s + 1024) ? 1 : 0 }')"
goal "idle RSS before any prompt $(mb "$idle_rss") ≤ the shown bare window's $(mb "$brss")" \
  "$(awk -v i="$idle_rss" -v b="$brss" 'BEGIN { print (i <= b) ? 1 : 0 }')"
goal "warm prompt $(echo "$w" | ms) ms ≤ 8 ms" "$(awk -v w="$w" 'BEGIN { print (w <= 8000) ? 1 : 0 }')"
goal "rule path $(echo "$r $d" | awk '{ printf "%.1f", ($1 - $2) / 1000 }') ms over a direct start ≤ 3 ms" \
  "$(awk -v r="$r" -v d="$d" 'BEGIN { print (r - d <= 3000) ? 1 : 0 }')"
