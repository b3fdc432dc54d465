#!/usr/bin/env bash
# Checks what software centres and `man corvane` read: the AppStream metainfo passes
# appstreamcli's pedantic validation with no error or warning, names a desktop entry that exists
# and takes the links it claims, and releases the version CMake builds; the manual page renders
# without a warning and documents every option the client's usage text lists.
# Usage: check_metadata.sh <source-dir>
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 <source-dir>" >&2; exit 2; }
source_dir="$1"
fail() { echo "check_metadata: $*" >&2; exit 1; }

# A missing tool is a failure, not a skip: the check would otherwise pass having read nothing.
for tool in appstreamcli man groff; do
  command -v "$tool" >/dev/null \
    || fail "$tool is not installed (scripts/install-deps.sh installs it)"
done

metainfo="$source_dir/packaging/corvane.metainfo.xml"
manpage="$source_dir/packaging/corvane.1"
for file in "$metainfo" "$manpage" "$source_dir/CMakeLists.txt" "$source_dir/src/handoff/main.cpp"; do
  [ -f "$file" ] || fail "$file is missing"
done

# The metainfo. Pedantic infos are shown but pass; errors and warnings fail.
if ! validation="$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1)"; then
  echo "$validation" >&2
  fail "appstreamcli rejects $metainfo"
fi
if grep -qE '^[EW]: ' <<<"$validation"; then
  echo "$validation" >&2
  fail "appstreamcli reports errors or warnings in $metainfo"
fi
echo "$validation"

# The launchable must be an entry this repository ships, and that entry must take every scheme
# the metainfo says Corvane provides.
launchables="$(sed -n 's|.*<launchable type="desktop-id">\([^<]*\)</launchable>.*|\1|p' "$metainfo")"
[ "$(grep -c . <<<"$launchables")" -eq 1 ] \
  || fail "the metainfo must name exactly one desktop-id launchable, not: ${launchables:-none}"
entry="$source_dir/packaging/$launchables"
[ -f "$entry" ] || fail "the launchable $launchables is not a file in packaging/"
mime_line="$(grep '^MimeType=' "$entry" || true)"
mediatypes="$(sed -n 's|.*<mediatype>\([^<]*\)</mediatype>.*|\1|p' "$metainfo")"
[ -n "$mediatypes" ] || fail "the metainfo provides no mediatype"
while read -r mediatype; do
  grep -qF ";$mediatype;" <<<";${mime_line#MimeType=};" \
    || fail "the metainfo provides $mediatype, but $launchables does not take it"
done <<<"$mediatypes"

# The newest release (AppStream lists it first) is the version CMake builds, so a version bump
# that forgets the metainfo fails here.
project_version="$(sed -n 's/^project(.*VERSION \([0-9][0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")"
[ -n "$project_version" ] || fail "no project() version in CMakeLists.txt"
release_version="$(sed -n 's|.*<release [^>]*version="\([^"]*\)".*|\1|p' "$metainfo" | head -n1)"
[ -n "$release_version" ] || fail "the metainfo names no release"
[ "$release_version" = "$project_version" ] \
  || fail "the metainfo's release is $release_version, but CMakeLists.txt builds $project_version"

# The manual page, as man shows it and as groff reads it with every warning on.
man_warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
  man --warnings -E UTF-8 -l "$manpage" 2>&1 >/dev/null)" \
  || { echo "$man_warnings" >&2; fail "man cannot render $manpage"; }
[ -z "$man_warnings" ] || { echo "$man_warnings" >&2; fail "man warns about $manpage"; }
groff_output="$(groff -man -ww -z "$manpage" 2>&1)" \
  || { echo "$groff_output" >&2; fail "groff cannot read $manpage"; }
[ -z "$groff_output" ] || { echo "$groff_output" >&2; fail "groff warns about $manpage"; }

# Every option of the client's usage text heads an entry (the line after .TP) in the page's
# OPTIONS section, named as a whole word, with roff's \- for each dash.
options="$(sed -n '/const char\* const usage =/,/;$/p' "$source_dir/src/handoff/main.cpp" \
  | grep -E '^[[:space:]]*"[[:space:]]+-' | grep -oE -- '--?[a-z][a-z-]*' || true)"
[ -n "$options" ] || fail "no options found in the usage text of src/handoff/main.cpp"
option_tags="$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$manpage" | sed -n '/^\.TP/{n;p}')"
while read -r option; do
  grep -qE -- "(^|[ \"])${option//-/\\\\-}([ \",]|\$)" <<<"$option_tags" \
    || fail "the manual page's OPTIONS do not document $option"
done <<<"$options"

echo "check_metadata: ok (version $project_version, options: $(tr '\n' ' ' <<<"$options"))"
