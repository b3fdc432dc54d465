#!/usr/bin/env bash
# End-to-end on a real Wayland compositor: a headless Sway, a native Wayland window (foot)
# titled "Work — Inbox" that sends a link through xdg-open, Corvane on Qt's Wayland platform,
# and the stand-in Chrome. Exits 77 (skipped) where Sway or its clients are missing.
# Usage: run_e2e_wayland.sh <path to the corvane executable>
set -euo pipefail

E2E_WITHOUT_X=1
here="$(dirname "$0")"
source "$here/harness.sh" "$1"
require_programs sway foot wtype xdg-open
source "$here/wayland_session.sh"

source "$here/sway_session.sh"
start_sway

check_title_and_app_rule foot.desktop
echo "PASS"
