#!/usr/bin/env bash
# check-deb.sh BUILD_DIR: the package tools/make-deb makes of this build
# installs with apt into a throw-away copy of the GIMP 3 root (Debian 13 for
# GIMP 3.0) with nothing to fetch; that GIMP then finds the three procedures,
# the installed prettle-batch frames a photo with it, and a purge leaves the
# root as it was.
set -euo pipefail
. "$(dirname "$0")/root-copy.sh"
root_copy_enter "$0" "$@"
build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
# --one-file-system: never into the copy or the checkout mounted in it, should the unmount fail.
trap 'umount -R "$work/root" 2>/dev/null || umount -R -l "$work/root" 2>/dev/null || true; rm -rf --one-file-system "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

package=$("$here/../../tools/make-deb" --build "$build" --no-build -o "$work/deb" 2>"$work/make-deb.log") ||
  { cat "$work/make-deb.log"; exit 1; }
depends=$(dpkg-deb --field "$package" Depends)
for wanted in "gimp (>=" libgimp-3.0-0 libgegl-0.4 libgtk-3 python3; do
  [[ $depends == *"$wanted"* ]] || fail "the package does not depend on $wanted: $depends"
done
contents=$(dpkg-deb --contents "$package" | awk '{print $NF}' | sed 's|^\./|/|')
plugins=$(pkg-config --variable=gimplibdir gimp-3.0)/plug-ins
for wanted in "$plugins/prettle/prettle" "$plugins/rimline/rimline" "$plugins/frayedge/frayedge" \
              "$plugins/frayedge/locale/de/LC_MESSAGES/frayedge.mo" /usr/bin/prettle-batch \
              /usr/share/metainfo/org.gimp.GIMP.Plugin.Prettle.metainfo.xml; do
  grep -qxF "$wanted" <<<"$contents" || fail "the package lacks $wanted"
done
outside=$(grep -v -e '/$' -e "^$plugins/" -e '^/usr/bin/prettle-batch$' -e '^/usr/share/metainfo/' \
          -e '^/usr/share/prettle-plugins/' <<<"$contents" || true)
[ -z "$outside" ] || fail "the package holds more: $(tr '\n' ' ' <<<"$outside")"

root_copy_start "$work"
cp "$package" "$work/root/tmp/"
if ! in_root_copy "$work" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
       "/tmp/$(basename "$package")" >"$work/apt.log" 2>&1; then
  cat "$work/apt.log"; exit 1
fi
fetched=$(grep -E '^Get:[0-9]+ [a-z]+:' "$work/apt.log" || true)
[ -z "$fetched" ] || fail "apt fetched packages for it: $(tr '\n' ' ' <<<"$fetched")"
echo "ok: apt installed $(basename "$package")"
found=$(gimp_procedures "$work" /tmp/profile)
missing=""
for name in plug-in-prettle plug-in-rimline plug-in-frayedge; do
  grep -q "^$name|" <<<"$found" || missing+=" $name"
done
if [ -n "$missing" ]; then
  fail "GIMP does not find$missing after the package's install"
else
  echo "ok: GIMP finds the three procedures"
fi

# The sample photo (160 x 120): a frame that grows the canvas tells that the batch ran the plug-ins.
cp "$here/../reference/photo.png" "$work/root/tmp/photo.png"
if in_root_copy "$work" env HOME=/tmp/home LANG=C.UTF-8 prettle-batch -j 1 --effect 2 --frame 200377 \
     -o /tmp/styled /tmp/photo.png >"$work/batch.log" 2>&1; then
  size=$(in_root_copy "$work" identify -format '%w %h' /tmp/styled/photo.png)
  read -r width height <<<"$size"
  if [ "$width" -gt 160 ] && [ "$height" -gt 120 ]; then
    echo "ok: the installed prettle-batch framed the photo ($size)"
  else
    fail "prettle-batch's output is $size, not framed"
  fi
else
  fail "the installed prettle-batch failed: $(tail -5 "$work/batch.log" | tr '\n' ' ')"
fi

in_root_copy "$work" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q prettle-plugins >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; exit 1; }
changes=$(root_copy_changes "$work")
[ -z "$changes" ] || fail "the purge left the root changed: $(tr '\n' ' ' <<<"$changes")"
[ -n "$changes" ] || echo "ok: the purge left the root as it was"
exit $status
