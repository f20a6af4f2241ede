#!/usr/bin/env bash
# check-system-install.sh BUILD_DIR VERSION: `cmake --install` with the
# build's own prefix (by default /usr/local), as root into a throw-away copy
# of the GIMP 3 root, puts the three plug-ins where that GIMP finds them: its
# procedure database holds them, with the version in their attribution.  The
# uninstall target then takes away every file and folder the install made,
# and no folder that was there before.
set -euo pipefail
. "$(dirname "$0")/root-copy.sh"
root_copy_enter "$0" "$@"
build=$1 version=$2
work=$(mktemp -d)
# --one-file-system: never into the copy or the checkout mounted in it, should the unmount fail.
trap 'umount -R "$work/root" 2>/dev/null || umount -R -l "$work/root" 2>/dev/null || true; rm -rf --one-file-system "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

root_copy_start "$work"
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
in_root_copy "$work" cmake --install "$build" >"$work/install.log" || { cat "$work/install.log"; exit 1; }
echo "ok: installed with the prefix $prefix"
found=$(gimp_procedures "$work" /tmp/profile)
for name in plug-in-prettle plug-in-rimline plug-in-frayedge; do
  authors=$(sed -n "s/^$name|//p" <<<"$found")
  if [ -z "$authors" ]; then
    fail "GIMP does not find $name after the install (its log: $(tail -5 "$work/root/tmp/profile/gimp.log" | tr '\n' ' '))"
  elif [[ $authors != *"$version"* ]]; then
    fail "$name's attribution '$authors' does not give the version $version"
  else
    echo "ok: GIMP finds $name ($authors)"
  fi
done

in_root_copy "$work" cmake --build "$build" --target uninstall >"$work/uninstall.log" || { cat "$work/uninstall.log"; exit 1; }
changes=$(root_copy_changes "$work")
removed=$(grep '^-' <<<"$changes" || true)
left=$(grep -v '^-' <<<"$changes" || true)
[ -z "$removed" ] || fail "uninstall removed what the install did not make: $(tr '\n' ' ' <<<"$removed")"
[ -z "$left" ] || fail "uninstall left: $(tr '\n' ' ' <<<"$left")"
[ -n "$changes" ] || echo "ok: uninstall left the root as it was"
exit $status
