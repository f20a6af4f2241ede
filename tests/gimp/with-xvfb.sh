#!/usr/bin/env bash
# with-xvfb.sh COMMAND...
#
# Runs COMMAND with DISPLAY set to a private Xvfb display, which goes when the
# command ends.  Xvfb picks a free display number itself: displays of other
# processes may be invisible here yet taken.
set -euo pipefail
number=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -f "$number"' EXIT
for _ in $(seq 100); do
  [ -s "$number" ] && break
  sleep 0.1
done
export DISPLAY=":$(head -1 "$number")"
"$@"
