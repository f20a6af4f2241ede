#!/usr/bin/env bash
# check-template.sh TEMPLATE XGETTEXT-COMMAND... FILES...: the committed
# template holds exactly the texts the code marks for translation.
set -euo pipefail
template=$1; shift
fresh=$(mktemp)
trap 'rm -f "$fresh"' EXIT
"$@" --output "$fresh"
strip_dates() { grep -v -E '^"(POT-Creation-Date|PO-Revision-Date):' "$1"; }
if ! diff -u <(strip_dates "$template") <(strip_dates "$fresh"); then
  echo "FAIL: po/prettle-plugins.pot is out of date; run: cmake --build build --target update-po"
  exit 1
fi
echo "the template is up to date"
