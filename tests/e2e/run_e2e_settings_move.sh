#!/usr/bin/env bash
# End-to-end: settings exported on one account and imported on a fresh one, where Corvane is
# already running: the rules arrive whole and the running instance opens by them at once.
# Usage: run_e2e_settings_move.sh <path to the corvane executable>
set -euo pipefail

source "$(dirname "$0")/harness.sh" "$1"

settings="com.nerlo.corvane.plist"
# The export without its names of profiles, which each account knows of its own, and without the
# browsers, which each account has of its own.
settings_only() { python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); d.pop("profileNames"); d["options"].pop("enabledBrowsers", None); print(json.dumps(d, sort_keys=True))' "$1"; }

echo "1. The first account exports its rules, choices and options, with no display."
chrome_with_two_profiles
app_rule="$(printf '[{"appID":"thunderbird.desktop","profileID":"com.google.Chrome:Default"}]' | base64 -w0)"
settings_plist >"$XDG_CONFIG_HOME/corvane/$settings" <<PLIST
  <key>version</key><integer>2</integer>
  <key>enabledBrowsers</key><array><string>com.google.Chrome</string></array>
  <key>pinned</key><dict>
    <key>example.org</key><string>com.google.Chrome:Profile 1</string>
    <key>bank.example</key><string>org.mozilla.firefox:x1.default</string>
  </dict>
  <key>privateSites</key><array><string>example.org</string></array>
  <key>appPins</key><data>$app_rule</data>
  <key>siteChoices</key><dict><key>news.example</key><string>com.google.Chrome:Default</string></dict>
  <key>stripsTracking</key><true/>
PLIST
# A file already there, readable by others, is replaced: the export is the user's alone.
install -m 644 /dev/null "$work/moved.json"
env -u DISPLAY "$corvane" --export-settings "$work/moved.json" || fail "the export failed"
grep -q '"site": "example.org"' "$work/moved.json" || fail "the export lacks the site rule: $(cat "$work/moved.json")"
[ "$(stat -c %a "$work/moved.json")" = 600 ] || fail "the export is readable by others"
# A link at the path is refused, and what it points to is left as it was.
echo kept >"$work/pointed-to"
ln -s "$work/pointed-to" "$work/linked.json"
if env -u DISPLAY "$corvane" --export-settings "$work/linked.json" 2>"$work/linked.err"; then
    fail "an export through a symbolic link succeeded"
fi
grep -q "symbolic link" "$work/linked.err" || fail "the refusal doesn’t say why: $(cat "$work/linked.err")"
[ "$(cat "$work/pointed-to")" = kept ] && [ -L "$work/linked.json" ] || fail "the export wrote through the link"

echo "2. A fresh account, Corvane running: a malformed file and an unconfirmed import change nothing."
export HOME="$work/home2" XDG_CONFIG_HOME="$work/home2/.config" XDG_DATA_HOME="$work/home2/.local/share"
mkdir -p "$XDG_DATA_HOME/applications"
cp "$work/home/.local/share/applications/google-chrome.desktop" "$XDG_DATA_HOME/applications/"
chrome_with_two_profiles
# Firefox is installed here too, and this account never chose browsers: every installed one is on.
printf '[Desktop Entry]\nType=Application\nName=Firefox\nExec=%s %%u\n' "$work/bin/fake-chrome" \
  >"$XDG_DATA_HOME/applications/firefox.desktop"
mkdir -p "$HOME/.mozilla/firefox"
printf '[Profile0]\nName=Personal\nIsRelative=1\nPath=p1.default\nDefault=1\n' >"$HOME/.mozilla/firefox/profiles.ini"
start_corvane
# Settled: its start has stored the browsers' profile lists (a moment after it listens).
for _ in $(seq 100); do grep -qs browserProfiles "$XDG_CONFIG_HOME/corvane/$settings" && break; sleep 0.05; done
grep -qs browserProfiles "$XDG_CONFIG_HOME/corvane/$settings" || fail "Corvane did not store the profile lists"
cp "$XDG_CONFIG_HOME/corvane/$settings" "$work/before.plist"
printf '{"format": "com.nerlo.corvane.settings", "version": 1, "siteRules": [{"site": "Example.ORG"}]}' >"$work/bad.json"
if "$corvane" --import-settings "$work/bad.json" --yes 2>"$work/bad.out"; then fail "a malformed file was imported"; fi
grep -q "Site rule 1" "$work/bad.out" || fail "the refusal does not say why: $(cat "$work/bad.out")"
if "$corvane" --import-settings "$work/moved.json" </dev/null >"$work/shown.out" 2>&1; then
  fail "an import without a terminal went ahead unasked"
fi
grep -q "+ example.org → Home \[com.google.Chrome:Profile 1\], private" "$work/shown.out" \
  || fail "the changes were not shown: $(cat "$work/shown.out")"
grep -q "org.mozilla.firefox:x1.default" "$work/shown.out" || fail "the missing profile was not named"
cmp -s "$work/before.plist" "$XDG_CONFIG_HOME/corvane/$settings" || fail "a refused import changed the settings"

echo "3. The import lands: the running Corvane opens by the imported rule at once."
"$corvane" --import-settings "$work/moved.json" --yes >/dev/null || fail "the import failed"
"$corvane" "https://www.example.org/moved?fbclid=abc" || fail "the hand-off failed"
wait_for_args "--profile-directory=Profile 1
--incognito
https://www.example.org/moved"
# The running Corvane made the import: the file names only Chrome, and Firefox, on here because
# every installed browser is, stays on
# ("every installed browser" is no list at all).
enabled_browsers() { python3 -c 'import plistlib, sys; print(" ".join(plistlib.load(open(sys.argv[1], "rb")).get("enabledBrowsers", ["every"])))' "$1"; }
case "$(enabled_browsers "$XDG_CONFIG_HOME/corvane/$settings")" in
  every | *org.mozilla.firefox*) ;;
  *) fail "the merge switched Firefox off: $(enabled_browsers "$XDG_CONFIG_HOME/corvane/$settings")" ;;
esac

echo "3b. Beyond the bound of rules and choices, a file is refused, and so is a merge; nothing changes."
# A file of that many remembered sites, each to the same profile.
choices_file() { python3 -c 'import json, sys; print(json.dumps({"format": "com.nerlo.corvane.settings", "version": 1, "choices": {"sites": {"c%d.example" % i: "com.google.Chrome:Default" for i in range(int(sys.argv[1]))}}}))' "$1"; }
choices_file 100001 >"$work/huge.json"
# The 4 rules and choices now here, and these: one more than the bound.
choices_file 99997 >"$work/near.json"
cp "$XDG_CONFIG_HOME/corvane/$settings" "$work/imported.plist"
for big in huge near; do
  if "$corvane" --import-settings "$work/$big.json" --yes >/dev/null 2>"$work/$big.out"; then fail "the $big import went ahead"; fi
  grep -q "100,001 rules and remembered choices.*at most 100,000\. Nothing was changed\." "$work/$big.out" \
    || fail "the $big refusal does not say why: $(cat "$work/$big.out")"
done
cmp -s "$work/imported.plist" "$XDG_CONFIG_HOME/corvane/$settings" || fail "a refused import changed the settings"
stop_corvane

echo "4. Exported again from the second account, the settings are the first account's."
"$corvane" --export-settings "$work/again.json" || fail "the second export failed"
[ "$(settings_only "$work/moved.json")" = "$(settings_only "$work/again.json")" ] \
  || fail "the settings differ: $(diff <(settings_only "$work/moved.json") <(settings_only "$work/again.json"))"
echo "5. With no Corvane running, the import writes the file itself."
printf '{"format": "com.nerlo.corvane.settings", "version": 1, "siteRules": [{"site": "direct.example", "profileID": "com.google.Chrome:Default"}]}' >"$work/direct.json"
env -u DISPLAY "$corvane" --import-settings "$work/direct.json" --yes >/dev/null || fail "the import without Corvane running failed"
python3 -c 'import plistlib, sys; sys.exit(plistlib.load(open(sys.argv[1], "rb"))["pinned"].get("direct.example") != "com.google.Chrome:Default")' \
  "$XDG_CONFIG_HOME/corvane/$settings" || fail "the rule imported without Corvane running is not in the settings"
echo "PASS"
