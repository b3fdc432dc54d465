#!/usr/bin/env bash
# The whole-process benchmark: the real Corvane under Xvfb on a desktop like a real one — openbox
# as the window manager, a tray and a focus watch (bench_desktop_probe), 300 desktop entries and
# an icon theme in the XDG data folders, a stand-in Chrome that records when it starts
# (bench_browser), 20 Chrome profiles and a settings file of 10,000 remembered choices. Each
# figure is taken in this one run, round after round beside the floor it is held against:
#   rule path       `corvane <link>` for a pinned site, to the stand-in browser started, against
#                   starting that browser directly (goal: 2 × direct + 1 ms);
#   warm prompt     `corvane <link>` for a site without a rule, to the prompt being the active
#                   window, against the kept-window floor: a running bare Qt window
#                   (bench_kept_window) shown by a byte from a static client (bench_poke)
#                   (goal: 1.25 ×);
#   cold start      `corvane <link>` with no Corvane running, to the prompt active, against a bare
#                   Qt window (bench_bare_window, one label) started the same way (goal: 1.25 ×);
#                   also with an empty settings file;
#   first link after idle  a cold-started instance, once it has opened a rule link, left alone
#                   until its desktop-entry index is built and its freed memory handed back: its
#                   next rule link, against a rule link a second later (and the first rule link,
#                   the first of its kind in that instance, against the same). Nothing on a link's path depends on how long the instance
#                   has been idle (the index is rebuilt only when the entry folders change), so
#                   this stands for the first link after an idle hour; the goal is that it is no
#                   slower than the later link's 90th percentile;
#   files opened on a link's path  an instance started under `strace -f -e trace=openat`: the
#                   desktop entries (and icon files) its links open once its index exists (goal:
#                   no desktop entry), and those its cold start's first link opened;
#   RSS             resident memory once the first prompt has shown (cold start) against the bare
#                   window once shown; idle (after start, before any link), warm (after the timed
#                   rounds) and after 1,000 more rule links and 100 prompt links.
# Medians and 90th percentiles, with the ratios of both to the floor's.
#
# Run it from a build (RelWithDebInfo) with the benchmarks in it, on an otherwise quiet machine:
#   scripts/install-deps.sh   (Xvfb, openbox, xdotool, strace, dbus-daemon)
#   cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build build
#   bench/whole_process.sh [build folder, default build] [rounds, default 30]
# It takes about 6 minutes at 30 rounds.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
rounds="${2:-30}"
source "$here/../tests/e2e/harness.sh" "$build/src/app/corvane"
browser="$build/bench/bench_browser"
probe="$build/bench/bench_desktop_probe"
bare_window="$build/bench/bench_bare_window"
kept_window="$build/bench/bench_kept_window"
poke="$build/bench/bench_poke"
for tool in xdotool openbox strace; do
  command -v "$tool" >/dev/null || fail "$tool is needed (scripts/install-deps.sh installs it)"
done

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
Icon=google-chrome
Terminal=false
ENTRY

# 300 more applications, as a desktop has 150–400: their entries (translated, with actions, as
# packages ship them) in the system's data folder, each program installed, most in a shared bin
# folder on PATH, one in six in a folder of its own (/opt/<app>/). Their icons are in the
# hicolor theme, as packages install them, Chrome's among them.
apps="$work/apps"
mkdir -p "$apps/bin" "$XDG_DATA_DIRS/applications"
export PATH="$apps/bin:$PATH"
for i in $(seq 300); do
  if ((i % 6 == 0)); then
    mkdir -p "$apps/opt/app$i"
    printf '#!/bin/sh\n' >"$apps/opt/app$i/app$i"
  else
    printf '#!/bin/sh\n' >"$apps/bin/app$i"
  fi
done
chmod +x "$apps"/bin/* "$apps"/opt/*/*
awk -v folder="$XDG_DATA_DIRS/applications" -v apps="$apps" 'BEGIN {
  split("ar bg ca cs da de el es et fi fr gl he hr hu id it ja ko lt nb nl pl pt pt_BR ro ru sk sl sr sv tr uk vi zh_CN zh_TW", langs, " ")
  for (i = 1; i <= 300; i++) {
    f = sprintf("%s/org.example.App%d.desktop", folder, i)
    program = (i % 6 == 0) ? sprintf("%s/opt/app%d/app%d", apps, i, i) : sprintf("app%d", i)
    print "[Desktop Entry]" > f
    print "Type=Application" > f
    printf "Name=Application %d\n", i > f
    for (l in langs) printf "Name[%s]=Application %d (%s)\n", langs[l], i, langs[l] > f
    printf "GenericName=Tool number %d\n", i > f
    printf "Comment=Does the %dth thing on this desktop, and does it well\n", i > f
    for (l in langs) printf "Comment[%s]=Does the %dth thing on this desktop (%s)\n", langs[l], i, langs[l] > f
    printf "Exec=%s %%F\n", program > f
    printf "Icon=org.example.App%d\n", i > f
    print "Terminal=false" > f
    print "Categories=Utility;Office;" > f
    print "MimeType=text/plain;application/x-example-" i ";" > f
    print "StartupNotify=true" > f
    printf "Keywords=app%d;tool;example;\n", i > f
    print "Actions=new-window;" > f
    print "" > f
    print "[Desktop Action new-window]" > f
    print "Name=New Window" > f
    for (l in langs) printf "Name[%s]=New Window (%s)\n", langs[l], langs[l] > f
    printf "Exec=%s --new-window\n", program > f
    close(f)
  }
}'
theme="$XDG_DATA_DIRS/icons/hicolor"
sizes=(16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256)
{
  printf '[Icon Theme]\nName=Hicolor\nComment=Fallback icon theme\nHidden=true\nDirectories='
  printf '%s/apps,' "${sizes[@]}"
  printf 'scalable/apps\n'
  for size in "${sizes[@]}"; do printf '\n[%s/apps]\nSize=%s\nContext=Applications\nType=Threshold\n' "$size" "${size%x*}"; done
  printf '\n[scalable/apps]\nMinSize=1\nSize=128\nMaxSize=256\nContext=Applications\nType=Scalable\n'
} >"$work/index.theme"
for size in "${sizes[@]}" scalable; do mkdir -p "$theme/$size/apps"; done
mv "$work/index.theme" "$theme/index.theme"
# A 1-pixel PNG, as bytes printf writes (no process per icon).
png="$(printf '%s' 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==' |
  base64 -d | od -An -v -tx1 | tr -d ' \n' | sed 's/../\\x&/g')"
for name in google-chrome $(seq -f 'org.example.App%g' 300); do
  for size in 48x48 128x128; do printf "$png" >"$theme/$size/apps/$name.png"; done
  printf '<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128"><rect width="128" height="128" rx="24" fill="#3465a4"/></svg>\n' \
    >"$theme/scalable/apps/$name.svg"
done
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

# The desktop: a tray (so Corvane lives in it and opens no window at start), the focus watch and
# openbox, which frames the windows and makes a new one active, as a desktop does.
"$probe" >"$work/probe" 2>"$work/probe.err" &
probe_pid=$!
wm_pid=""
kept_pid=""
trap 'kill $kept_pid $wm_pid "$probe_pid" "$bus_pid" 2>/dev/null || true; cleanup' EXIT
for _ in $(seq 100); do grep -q '^ready$' "$work/probe" 2>/dev/null && break; sleep 0.05; done
grep -q '^ready$' "$work/probe" || fail "the desktop probe did not start: $(cat "$work/probe.err")"
start_openbox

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

# A rule link, timed from `corvane <link>` to the browser started.
rule_link() { # array to add to, link
  local -n times="$1"
  local t0
  t0=$(us_now); "$corvane" "$2"; times+=($(( $(launch_us "$2") - t0 )))
}

# Cold start: no instance runs; the desktop runs `corvane <link>`, which becomes the instance.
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
}
# Each round: Corvane's cold start (then, left alone past its index and its memory's hand-back,
# its first rule link and one a second later), the same with an empty settings file, and the
# bare window's.
cold=() cold_empty=() bare=() shown_rss=() bare_rss=() first_use=() after_idle=() next_link=()
for i in $(seq "$rounds"); do
  cp "$work/settings.start" "$settings"
  cold_start cold "https://cold$i.example.net/" shown_rss
  # A first rule link, so the one after the pause is not the first of its kind; then past the
  # index (built 1.5 s after start, if no link built it) and the freed memory's hand-back (2 s
  # after the last link).
  rule_link first_use "https://www.example.org/first/$i"
  sleep 3.5
  rule_link after_idle "https://www.example.org/idle/$i"
  sleep 1
  rule_link next_link "https://www.example.org/next/$i"
  stop_corvane
  printf '<key>version</key><integer>2</integer>
<key>enabledBrowsers</key><array><string>com.google.Chrome</string></array>
' | settings_plist >"$settings"
  cold_start cold_empty "https://empty$i.example.net/"
  stop_corvane
  t0=$(us_now)
  "$bare_window" &
  app_pid=$!
  read -r t _ < <(active_after "$t0")
  bare+=($((t - t0)))
  sleep 0.5
  bare_rss+=($(rss_kb))
  kill "$app_pid"
  wait "$app_pid" || true
  app_pid=""
done

# Warm: the instance in the tray, idle, and the kept window beside it.
cp "$work/settings.start" "$settings"
start_corvane
sleep 3
idle_rss=$(rss_kb)
corvane_pid=$app_pid
kept_socket="$work/kept-window"
"$kept_window" "$kept_socket" >>"$work/kept.log" 2>&1 &
kept_pid=$!
for _ in $(seq 200); do [ -S "$kept_socket" ] && break; sleep 0.01; done
[ -S "$kept_socket" ] || fail "the kept window did not start listening: $(cat "$work/kept.log")"

warm_prompt() { # link → the time to active, or nothing with no array (a first, untimed showing)
  local t0 t window
  app_pid=$corvane_pid
  t0=$(us_now); "$corvane" "$1"
  read -r t window < <(active_after "$t0")
  [ -n "${2:-}" ] && { local -n times="$2"; times+=($((t - t0))); }
  choose "$window"
  launch_us "$1" >/dev/null
}
kept_showing() { # [array to add to]
  local t0 t
  app_pid=$kept_pid
  t0=$(us_now); "$poke" "$kept_socket" || fail "could not poke the kept window"
  read -r t _ < <(active_after "$t0")
  [ -n "${1:-}" ] && { local -n times="$1"; times+=($((t - t0))); }
  xdotool key Return >/dev/null 2>&1 || fail "could not type into the kept window"
  # Hidden before the next round, as the prompt is once answered.
  for _ in $(seq 100); do
    [ -z "$(xdotool search --onlyvisible --pid "$kept_pid" 2>/dev/null)" ] && break
    nap
  done
}
# Both windows made once, untimed: each kept window is the one shown again after.
warm_prompt "https://warmup.example.net/"
kept_showing

direct=() rule=() warm=() kept=()
for i in $(seq "$rounds"); do
  link="https://direct.example.org/$i"
  t0=$(us_now); "$browser" "$link"; direct+=($(( $(launch_us "$link") - t0 )))
  app_pid=$corvane_pid
  rule_link rule "https://www.example.org/rule/$i"
  warm_prompt "https://warm$i.example.net/" warm
  kept_showing kept
done
app_pid=$kept_pid
kept_rss=$(rss_kb)
kill "$kept_pid"; wait "$kept_pid" || true
kept_pid=""
app_pid=$corvane_pid

# Every path has run once now: fonts, text shaping and the prompt's code are in memory.
sleep 3
warm_rss=$(rss_kb)

# The load: 1,000 links through the rule path, 100 through the prompt.
for i in $(seq 1000); do "$corvane" "https://www.example.org/load/$i"; done
launch_us "https://www.example.org/load/1000" >/dev/null
for i in $(seq 100); do warm_prompt "https://prompt$i.example.net/"; done
sleep 3
load_rss=$(rss_kb)
stop_corvane

# The files a link opens: an instance under strace, its cold start's link first, then, once its
# index exists, rule links and prompts. Not timed (strace slows every call it sees).
cp "$work/settings.start" "$settings"
opened="$work/openat"
t0=$(us_now)
strace -f -qq -ttt -e trace=openat -o "$opened" "$corvane" "https://traced.example.net/" \
  >>"$work/app.log" 2>&1 &
tracer_pid=$!
for _ in $(seq 1000); do
  app_pid=$(pgrep -n -P "$tracer_pid" 2>/dev/null || true)
  [ -n "$app_pid" ] && break
  nap
done
[ -n "$app_pid" ] || fail "Corvane did not start under strace"
read -r cold_active window < <(active_after "$t0")
choose "$window"
launch_us "https://traced.example.net/" >/dev/null
sleep 3.5
links_from=$(us_now)
corvane_pid=$app_pid
traced_links=0
for i in $(seq 10); do
  "$corvane" "https://www.example.org/traced/$i"; launch_us "https://www.example.org/traced/$i" >/dev/null
  warm_prompt "https://traced$i.example.net/"
  traced_links=$((traced_links + 2))
done
kill -TERM "$app_pid"
wait "$tracer_pid" || fail "Corvane did not quit cleanly under strace"
app_pid=""
# strace's -ttt time is seconds with microseconds; the opens that succeeded, between two moments.
opens() { # from µs, to µs, pattern
  awk -v from="$1" -v to="$2" -v pattern="$3" '
    $3 ~ /^openat\(/ && $0 !~ /= -1 / {
      t = $2; sub(/\./, "", t)
      if (t + 0 >= from && t + 0 <= to && $0 ~ pattern) n++
    } END { print n + 0 }' "$opened"
}
cold_entries=$(opens 0 "$cold_active" '\.desktop"')
cold_icons=$(opens 0 "$cold_active" '/icons/')
link_entries=$(opens "$links_from" 99999999999999999 '\.desktop"')
link_icons=$(opens "$links_from" 99999999999999999 '/icons/')
link_files=$(opens "$links_from" 99999999999999999 '.')

median_of() { printf '%s\n' "$@" | median; }
p90_of() { printf '%s\n' "$@" | p90; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f ×", a / b }'; }
# A figure beside its floor: medians, 90th percentiles, and the ratio of each.
declare -A med p9
for name in direct rule warm kept cold cold_empty bare first_use after_idle next_link; do
  declare -n values="$name"
  med[$name]=$(median_of "${values[@]}")
  p9[$name]=$(p90_of "${values[@]}")
  unset -n values
done
row() { # what, name, floor name or nothing
  if [ -n "${3:-}" ]; then
    printf '| %-58s | %7s ms | %7s ms | %7s | %7s |\n' "$1" "$(echo "${med[$2]}" | ms)" \
      "$(echo "${p9[$2]}" | ms)" "$(ratio "${med[$2]}" "${med[$3]}")" "$(ratio "${p9[$2]}" "${p9[$3]}")"
  else
    printf '| %-58s | %7s ms | %7s ms | %7s | %7s |\n' "$1" "$(echo "${med[$2]}" | ms)" \
      "$(echo "${p9[$2]}" | ms)" "" ""
  fi
}
srss=$(median_of "${shown_rss[@]}")
brss=$(median_of "${bare_rss[@]}")
echo "Corvane $(git -C "$here/.." describe --always --dirty 2>/dev/null || echo '?'), $(nproc) cores, $(uname -sr), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$rounds rounds each, side by side; 300 desktop entries; ratios are to the floor below each figure"
echo
printf '| %-58s | %10s | %10s | %7s | %7s |\n' what median p90 "× med" "× p90"
printf '|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' $(seq 60))" "------------" "------------" "---------" "---------"
row "rule path: \`corvane <link>\` to the browser started" rule direct
row "  floor: direct start of the stand-in browser" direct
row "warm prompt: \`corvane <link>\` to the prompt active" warm kept
row "  floor: a kept Qt window shown by a static client" kept
row "cold start: \`corvane <link>\` to the prompt active" cold bare
row "cold start, empty settings file" cold_empty bare
row "  floor: cold start of a bare Qt window (one label)" bare
row "first rule link after a cold start's prompt" first_use next_link
row "rule link after 3.5 s idle (index built, memory trimmed)" after_idle next_link
row "  floor: a rule link a second after the previous" next_link
printf '| %-58s | %10s | %10s | %7s | %7s |\n' "RSS once the first prompt has shown (cold start)" "$(mb "$srss")" "" "$(ratio "$srss" "$brss")" ""
printf '| %-58s | %10s | %10s | %7s | %7s |\n' "  floor: the bare Qt window once shown" "$(mb "$brss")" "" "" ""
printf '| %-58s | %10s | %10s | %7s | %7s |\n' "the kept window after its showings" "$(mb "$kept_rss")" "" "" ""
printf '| %-58s | %10s | %10s | %7s | %7s |\n' "idle RSS (after start, before any link)" "$(mb "$idle_rss")" "" "" ""
printf '| %-58s | %10s | %10s | %7s | %7s |\n' "warm RSS (after the timed rounds)" "$(mb "$warm_rss")" "" "" ""
printf '| %-58s | %10s | %10s | %7s | %7s |\n' "RSS after 1,000 more rule links and 100 prompts" "$(mb "$load_rss")" "" "" ""
echo
echo "files opened by the instance (strace), $traced_links links once its index exists (half rule, half prompt):"
echo "  desktop entries $link_entries, icon files $link_icons, all files $link_files"
echo "its cold start, to the first prompt active: desktop entries $cold_entries, icon files $cold_icons"

goal() { # text, met (1/0)
  printf '%-4s %s\n' "$([ "$2" = 1 ] && echo met || echo MISS)" "$1"
}
d=${med[direct]} r=${med[rule]} w=${med[warm]} k=${med[kept]} c=${med[cold]} b=${med[bare]}
echo
echo "goals (medians):"
goal "rule path $(echo "$r" | ms) ms ≤ 2 × direct $(echo "$d" | ms) ms + 1 ms = $(awk -v d="$d" 'BEGIN { printf "%.1f", (2 * d + 1000) / 1000 }') ms" \
  "$(awk -v r="$r" -v d="$d" 'BEGIN { print (r <= 2 * d + 1000) ? 1 : 0 }')"
goal "warm prompt $(echo "$w" | ms) ms ≤ 1.25 × the kept window's $(echo "$k" | ms) ms = $(awk -v k="$k" 'BEGIN { printf "%.1f", k * 1.25 / 1000 }') ms" \
  "$(awk -v w="$w" -v k="$k" 'BEGIN { print (w <= 1.25 * k) ? 1 : 0 }')"
goal "cold start $(echo "$c" | ms) ms ≤ 1.25 × the bare window's $(echo "$b" | ms) ms = $(awk -v b="$b" 'BEGIN { printf "%.1f", b * 1.25 / 1000 }') ms" \
  "$(awk -v c="$c" -v b="$b" 'BEGIN { print (c <= 1.25 * b) ? 1 : 0 }')"
goal "first link after idle $(echo "${med[after_idle]}" | ms) ms ≤ a later link's p90 $(echo "${p9[next_link]}" | ms) ms" \
  "$(awk -v a="${med[after_idle]}" -v n="${p9[next_link]}" 'BEGIN { print (a <= n) ? 1 : 0 }')"
goal "desktop entries opened on a link's path: $link_entries" "$([ "$link_entries" = 0 ] && echo 1 || echo 0)"
goal "first-prompt RSS $(mb "$srss") ≤ the shown bare window's $(mb "$brss") + 5 MB" \
  "$(awk -v s="$srss" -v b="$brss" 'BEGIN { print (s <= b + 5 * 1024) ? 1 : 0 }')"
goal "RSS after 1,000 more links $(mb "$load_rss") ≤ first-prompt RSS + 1 MB" \
  "$(awk -v l="$load_rss" -v s="$srss" 'BEGIN { print (l <= s + 1024) ? 1 : 0 }')"
goal "idle RSS before any prompt $(mb "$idle_rss") ≤ the shown bare window's $(mb "$brss")" \
  "$(awk -v i="$idle_rss" -v b="$brss" 'BEGIN { print (i <= b) ? 1 : 0 }')"
