#!/usr/bin/env bash
# check-user-install.sh SOURCE_DIR: a configure with PRETTLE_INSTALL_USER puts
# each plug-in into the profile that this GIMP reads (its user folder, as
# libgimp reports it for a home of our own), or into $GIMP3_DIRECTORY, and
# prettle-batch into ~/.local; nothing of the install lands outside the
# profile and the home.  The same holds for a build folder first configured
# for a system install and then switched over, and a folder switched back
# installs nothing into the home.
set -euo pipefail
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# configure SETTINGS [CMAKE-ARG...]: configures the scratch build folder with
# the environment settings SETTINGS (space-separated NAME=VALUE).
configure() {
  local settings=$1; shift
  # shellcheck disable=SC2086
  env -u GIMP3_DIRECTORY -u XDG_CONFIG_HOME $settings \
    cmake -S "$source" -B "$scratch/build" -DPRETTLE_BUILD_TESTS=OFF "$@" >/dev/null
}
# Every folder the generated install scripts write into, one a line; those
# below the install prefix start with ${CMAKE_INSTALL_PREFIX}.
destinations() {
  grep -rhoE 'file\(INSTALL DESTINATION "[^"]*"' "$scratch/build" --include=cmake_install.cmake |
    sed -e 's/^file(INSTALL DESTINATION "//' -e 's/"$//' | sort -u
}

home="$scratch/home"
profile=$(env -u GIMP3_DIRECTORY -u XDG_CONFIG_HOME HOME="$home" python3 -c '
import gi
gi.require_version("Gimp", "3.0")
from gi.repository import Gimp
print(Gimp.directory())')
# how|settings|profile: "fresh" configures once with PRETTLE_INSTALL_USER,
# "switched" first without it.
for case in "fresh|HOME=$home|$profile" \
            "fresh|HOME=$home GIMP3_DIRECTORY=$scratch/mine|$scratch/mine" \
            "switched|HOME=$home|$profile"; do
  IFS='|' read -r how settings want_profile <<<"$case"
  rm -rf "$scratch/build"
  [ "$how" = fresh ] || configure "$settings"
  configure "$settings" -DPRETTLE_INSTALL_USER=ON
  got=$(destinations)
  what="$how $settings:"
  for want in "$want_profile/plug-ins/prettle" "$want_profile/plug-ins/frayedge/locale/de/LC_MESSAGES" \
              "$home/.local/bin" "$home/.local/share/prettle-plugins/prettle_batch"; do
    grep -qxF "$want" <<<"$got" || fail "$what nothing is installed into $want"
  done
  outside=$(grep -v -e "^$want_profile/" -e "^$home/" <<<"$got" || true)
  if [ -n "$outside" ]; then
    fail "$what installs outside the profile and the home: $(tr '\n' ' ' <<<"$outside")"
  else
    echo "ok: $what $(wc -l <<<"$got") folders, all in $want_profile or $home"
  fi
done
# And back: a folder switched from the user install to a system one puts
# nothing into the home.
rm -rf "$scratch/build"
configure "HOME=$home" -DPRETTLE_INSTALL_USER=ON
configure "HOME=$home" -DPRETTLE_INSTALL_USER=OFF
inside=$(destinations | grep -e "^$home/" || true)
if [ -n "$inside" ]; then
  fail "switched back to a system install, it still installs into the home: $(tr '\n' ' ' <<<"$inside")"
else
  echo "ok: switched back to a system install, nothing goes into the home"
fi
exit $status
