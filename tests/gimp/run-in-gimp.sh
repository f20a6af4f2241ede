#!/usr/bin/env bash
# run-in-gimp.sh PROFILE FILTER PLUGIN...
# run-in-gimp.sh --gui PROFILE SCRIPT.py PLUGIN...
# run-in-gimp.sh --script PROFILE SCRIPT.py PLUGIN...
#
# Starts a headless GIMP 3 with a fresh private profile whose plug-ins are the
# given executables (the last one is the test plug-in), runs the GoogleTest
# cases matching FILTER inside it, and fails when a test fails or GIMP reports
# an image left behind by a plug-in.  With --gui it starts GIMP with its user
# interface on a private Xvfb display instead and runs the Python script
# there, which writes "N passed, N failed" to $GUI_TEST_RESULT; the display
# is GUI_SCREEN large (default 1280x1024x24).  With
# --script the same script runs in the headless GIMP, without a display.
set -euo pipefail
tools=$(cd "$(dirname "$0")/../../tools" && pwd)
# The scripts import their shared module (script_results.py) from here.
here=$(cd "$(dirname "$0")" && pwd)
gimp_console=$("$tools/gimp-binary" console)
gui=0 script=0
if [ "$1" = --gui ]; then gui=1; shift; fi
if [ "$1" = --script ]; then gui=1 script=1; shift; fi
profile=$1 filter=$2; shift 2
rm -rf "$profile"
mkdir -p "$profile/plug-ins"
test_plugin=""
for executable in "$@"; do
  name=$(basename "$executable")
  mkdir -p "$profile/plug-ins/$name"
  if [ -n "${PRETTLE_VALGRIND:-}" ] && [ "$executable" != "${@: -1}" ]; then
    # tools/leak-check: GIMP starts the plug-in under valgrind.
    "$tools/valgrind/valgrind-plugin" install "$executable" "$profile/plug-ins/$name" "$profile/real"
  else
    cp "$executable" "$profile/plug-ins/$name/$name"
  fi
  # The message catalogues GIMP will find beside the installed executable.
  if [ -n "${LOCALE_STAGE:-}" ] && [ -d "$LOCALE_STAGE/$name/locale" ]; then
    cp -r "$LOCALE_STAGE/$name/locale" "$profile/plug-ins/$name/"
  fi
  test_plugin=$name
done
result="$profile/result.xml"
log="$profile/gimp.log"

# Exact pixels: babl otherwise picks conversion paths by timing.
# GIMP_TEST_LANG starts GIMP in another language (a locale such as de_DE.UTF-8).
lang=${GIMP_TEST_LANG:-C}
export BABL_TOLERANCE=0 GIMP3_DIRECTORY="$profile" LANG="$lang" LC_ALL="$lang" LANGUAGE="${lang%%_*}"
# Benchmarks measure GIMP as users run it, with babl's own tolerance.
[ -z "${BENCH_AS_USERS:-}" ] || unset BABL_TOLERANCE
[ "$lang" != C ] || export LANGUAGE=C
# Tests read the messages that GIMP prints here.
export PRETTLE_TEST_LOG="$log"
unset DISPLAY
# A private Xvfb display of the given size for GIMP and its plug-ins.
. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
start_xvfb() {
  trap 'kill "${xvfb:-}" 2>/dev/null || true' EXIT
  xvfb_start "$1" "$profile/xvfb.log" || { echo "FAIL: Xvfb did not start"; cat "$profile/xvfb.log"; exit 1; }
}
# RUN_IN_GIMP_XVFB=1: the GoogleTest cases get a display, for the dialogs.
if [ $gui = 0 ] && [ "${RUN_IN_GIMP_XVFB:-}" = 1 ]; then
  start_xvfb 1600x1000x24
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
if [ $gui = 1 ]; then
  export GUI_TEST_RESULT="$profile/result.txt"
  if [ $script = 1 ]; then
    timeout 600 "$gimp_console" -i --quit --batch-interpreter=python-fu-eval \
      -b "import sys; sys.path.insert(0, '$here'); exec(open('$filter').read())" >"$log" 2>&1 || status=$?
  else
    start_xvfb "${GUI_SCREEN:-1280x1024x24}"
    timeout 600 "$("$tools/gimp-binary" gui)" --no-splash --quit --batch-interpreter=python-fu-eval \
      -b "import sys; sys.path.insert(0, '$here'); exec(open('$filter').read())" >"$log" 2>&1 || status=$?
  fi
else
  timeout 1200 "$gimp_console" -i --quit --batch-interpreter=python-fu-eval -b "$batch" >"$log" 2>&1 || status=$?
fi
grep -v -E 'gimp_wire_read|Welcome to GIMP|^$' "$log" || true

if grep -q "stray image" "$log"; then
  echo "FAIL: GIMP reports an image left behind by a plug-in"
  exit 1
fi
if [ $gui = 1 ]; then
  grep -q -E '^[1-9][0-9]* passed, 0 failed$' "$GUI_TEST_RESULT" 2>/dev/null && exit 0
  echo "FAIL: the tests failed or did not run (GIMP exit status $status)"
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
