#!/usr/bin/env bash
# Runs every fuzz target of a clang build configured with -DCORVANE_BUILD_FUZZERS=ON:
#   fuzz/run_fuzzers.sh <build-dir> <seconds-per-target> [target...]
# First replays each input kept in fuzz/regressions/<target>/ (inputs that once crashed), then
# fuzzes for the given time from a temporary copy of fuzz/corpus/<target>/, so the repository
# is never changed. Fails when any target crashes, leaks, times out or runs out of memory; the
# input that did it is printed and kept in <build-dir>/fuzz-findings/<target>/.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 <build-dir> <seconds-per-target> [target...]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(local_state plist url safari profile_match handoff firefox_profiles link_arguments
           portable_settings link_journal desktop_entry proc_stat flatpak_app sway_ipc hyprland_ipc
           appcast release_notes archive_entries store_settings)
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen
# Reports name functions and lines when a symbolizer is at hand.
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ]; then
  for symbolizer in llvm-symbolizer-19 llvm-symbolizer; do
    if command -v "$symbolizer" >/dev/null; then
      export ASAN_SYMBOLIZER_PATH=$(command -v "$symbolizer")
      break
    fi
  done
fi

# Seconds one input may take before it counts as a stall (libFuzzer's -timeout). The parsers
# that sit between the network and the update window get less: there a slow input is a finding.
timeout_of() {
  case "$1" in
    appcast|release_notes) echo 2 ;;
    *) echo 10 ;;
  esac
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings="$build/fuzz-findings"
failed=()

show_input() {
  echo "    input $1 ($(stat -c %s "$1") bytes), base64:"
  head -c 2048 "$1" | base64 | sed 's/^/      /'
}

# What went wrong and where: the report's first lines, the frames in our code, and the end.
show_report() {
  grep -E 'ERROR|SUMMARY|runtime error|Assertion|ALARM' "$1" | head -n 6 | sed 's/^/    /' || true
  grep -E '^ *#[0-9]+ .* in (corvane::|LLVMFuzzerTestOneInput)' "$1" | head -n 12 | sed 's/^/    /' || true
  tail -n 12 "$1" | sed 's/^/    /'
}

for target in "${targets[@]}"; do
  program="$build/fuzz/fuzz_$target"
  if [ ! -x "$program" ]; then
    echo "fuzz: $program is missing (build the corvane_fuzzers target first)" >&2
    exit 2
  fi
  log="$work/$target.log"

  regressions=()
  if [ -d "$here/regressions/$target" ]; then
    while IFS= read -r -d '' file; do regressions+=("$file"); done \
      < <(find "$here/regressions/$target" -type f -print0 | sort -z)
  fi
  if [ ${#regressions[@]} -gt 0 ]; then
    echo "==> fuzz $target: replaying ${#regressions[@]} kept crash input(s)"
    for file in "${regressions[@]}"; do
      if ! "$program" -rss_limit_mb=2048 -timeout="$(timeout_of "$target")" "$file" >"$log" 2>&1; then
        echo "fuzz $target: FAILED on kept input ${file#"$here"/}"
        show_report "$log"
        failed+=("$target (regression ${file##*/})")
      fi
    done
  fi

  echo "==> fuzz $target: ${seconds}s from fuzz/corpus/$target"
  corpus="$work/corpus-$target"
  mkdir -p "$corpus" "$findings/$target"
  if [ -d "$here/corpus/$target" ]; then
    cp -R "$here/corpus/$target/." "$corpus/"
  fi
  touch "$work/start-$target"
  status=0
  "$program" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout="$(timeout_of "$target")" \
    -artifact_prefix="$findings/$target/" -print_final_stats=1 >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "fuzz $target: FAILED (exit $status)"
    show_report "$log"
    while IFS= read -r -d '' artifact; do show_input "$artifact"; done \
      < <(find "$findings/$target" -type f -newer "$work/start-$target" -print0)
    failed+=("$target")
  else
    grep -E '^(INFO: Seed|#[0-9]+ *DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" | sed 's/^/    /' || true
    echo "    corpus: $(find "$corpus" -type f | wc -l) inputs"
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: FAILED: ${failed[*]}"
  exit 1
fi
echo "fuzz: ${#targets[@]} targets ran ${seconds}s each without a finding"
