#!/usr/bin/env bash
# check-install.sh BUILD_DIR: a packager's install (prefix /usr, staged with
# DESTDIR) puts each plug-in where GIMP 3 looks for it.
set -euo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
plugins="$stage$(pkg-config --variable=gimplibdir gimp-3.0)/plug-ins"
status=0
for name in prettle; do
  if [ -x "$plugins/$name/$name" ]; then
    echo "ok: $name installed as ${plugins#"$stage"}/$name/$name"
    [ -f "$plugins/$name/locale/de/LC_MESSAGES/$name.mo" ] || { echo "FAIL: $name has no German catalogue"; status=1; }
  else
    echo "FAIL: $plugins/$name/$name is missing"; status=1
  fi
done
left=$(find "$stage" -type f | grep -v -E "/plug-ins/([a-z]+)/(\1|locale/[a-zA-Z_]+/LC_MESSAGES/\1\.mo)$" || true)
[ -z "$left" ] || { echo "FAIL: unexpected files installed:"; echo "$left"; status=1; }
exit $status
