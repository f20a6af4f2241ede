#!/usr/bin/env bash
# run-in-gimp.sh PROFILE FILTER PLUGIN...
#
# Starts a headless GIMP 3 with a fresh private profile whose plug-ins are the
# given executables (the last one is the test plug-in), runs the GoogleTest
# cases matching FILTER inside it, and fails when a test fails or GIMP reports
# an image left behind by a plug-in.
set -euo pipefail
profile=$1 filter=$2; shift 2
rm -rf "$profile"
mkdir -p "$profile/plug-ins"
test_plugin=""
for executable in "$@"; do
  name=$(basename "$executable")
  mkdir -p "$profile/plug-ins/$name"
  cp "$executable" "$profile/plug-ins/$name/$name"
  test_plugin=$name
done
result="$profile/result.xml"
log="$profile/gimp.log"

# Exact pixels: babl otherwise picks conversion paths by timing.
export BABL_TOLERANCE=0 GIMP3_DIRECTORY="$profile" LANG=C LC_ALL=C LANGUAGE=C
unset DISPLAY
# RUN_IN_GIMP_XVFB=1: GIMP and its plug-ins get a display of their own.
if [ "${RUN_IN_GIMP_XVFB:-}" = 1 ]; then
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$profile/display" >"$profile/xvfb.log" 2>&1 &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null || true' EXIT
  for _ in $(seq 100); do [ -s "$profile/display" ] && break; sleep 0.1; done
  [ -s "$profile/display" ] || { echo "FAIL: Xvfb did not start"; cat "$profile/xvfb.log"; exit 1; }
  export DISPLAY=":$(head -1 "$profile/display")"
fi
batch="
import gi
gi.require_version('Gimp', '3.0')
from gi.repository import Gimp
procedure = Gimp.get_pdb().lookup_procedure('plug-in-$test_plugin')
config = procedure.create_config()
config.set_property('filter', '$filter')
config.set_property('output', '$result')
procedure.run(config)
"
status=0
timeout 1200 gimp-console-3.0 -i --quit --batch-interpreter=python-fu-eval -b "$batch" >"$log" 2>&1 || status=$?
grep -v -E 'gimp_wire_read|Welcome to GIMP|^$' "$log" || true

if grep -q "stray image" "$log"; then
  echo "FAIL: GIMP reports an image left behind by a plug-in"
  exit 1
fi
if [ ! -s "$result" ]; then
  echo "FAIL: the tests did not run (GIMP exit status $status)"
  exit 1
fi
if ! grep -q '<testsuites tests="[1-9][0-9]*" failures="0" disabled="[0-9]*" errors="0"' "$result"; then
  echo "FAIL: some tests failed"
  exit 1
fi
exit 0
