#!/usr/bin/env bash
# with-xvfb.sh COMMAND...
#
# Runs COMMAND with DISPLAY set to a private Xvfb display, which goes when the
# command ends.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
log=$(mktemp)
trap 'kill "${xvfb:-}" 2>/dev/null || true; rm -f "$log"' EXIT
xvfb_start 1280x1024x24 "$log" || { echo "Xvfb did not start" >&2; cat "$log" >&2; exit 1; }
"$@"
