#!/usr/bin/env bash
# check-install.sh BUILD_DIR: a packager's install (prefix /usr, staged with
# DESTDIR, stripped) puts each plug-in and its catalogues where GIMP 3 looks
# for them, and the uninstall target takes all of it away again, the folders
# it made included.
set -euo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr --strip >/dev/null
plugins="$stage$(pkg-config --variable=gimplibdir gimp-3.0)/plug-ins"
status=0
fail() { echo "FAIL: $*"; status=1; }
for name in prettle rimline frayedge; do
  executable="$plugins/$name/$name"
  if [ -x "$executable" ]; then
    echo "ok: $name installed as ${executable#"$stage"}"
    [ -f "$plugins/$name/locale/de/LC_MESSAGES/$name.mo" ] || fail "$name has no German catalogue"
    ! readelf -S "$executable" | grep -q -E '\.(symtab|debug_info)' || fail "$name is not stripped"
  else
    fail "$executable is missing"
  fi
done
[ -f "$stage/usr/share/metainfo/org.gimp.GIMP.Plugin.Prettle.metainfo.xml" ] || fail "no AppStream metainfo"
# The batch command finds its worker from where it was installed.
mkdir "$stage/no-photos"
said=$("$stage/usr/bin/prettle-batch" --frame 200377 -o "$stage/no-photos/out" "$stage/no-photos" 2>&1 || true)
[[ $said == *"nothing to do"* ]] || fail "the installed prettle-batch does not run or find its worker: $said"
said=$("$stage/usr/bin/prettle-batch" --version)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$said" = "prettle-batch $version" ] || fail "the installed prettle-batch --version says '$said', not $version"
rm -rf "$stage/no-photos"
# The worker's modules, from where they were installed (GIMP's Python runs the worker with its folder on sys.path).
(cd / && python3 -B -c "import sys; sys.path.insert(0, sys.argv[1]); import prettle_batch_gimp.file_damage, prettle_batch_gimp.metadata, prettle_batch_gimp.pdb" \
   "$stage/usr/share/prettle-plugins") || fail "the installed worker's modules do not import"
left=$(find "$stage" -type f | grep -v -E "/plug-ins/([a-z]+)/(\1|locale/[a-zA-Z_]+/LC_MESSAGES/\1\.mo)$" |
       grep -v -E "/share/metainfo/[^/]+\.metainfo\.xml$|/bin/prettle-batch$|/share/prettle-plugins/(VERSION|prettle_batch(_worker|/[a-z_]+|_gimp/[a-z_]+)\.py)$" || true)
[ -z "$left" ] || fail "unexpected files installed: $left"

DESTDIR="$stage" cmake --build "$build" --target uninstall >/dev/null
left=$(find "$stage" -mindepth 1)
[ -z "$left" ] || fail "uninstall left: $left"
exit $status
