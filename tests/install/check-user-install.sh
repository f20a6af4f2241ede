#!/usr/bin/env bash
# check-user-install.sh SOURCE_DIR: a configure with PRETTLE_INSTALL_USER puts
# each plug-in into the profile that this GIMP reads (its user folder, as
# libgimp reports it for a home of our own), or into $GIMP3_DIRECTORY.
set -euo pipefail
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# Where the generated install scripts put the prettle executable.
installs_into() {
  env -u GIMP3_DIRECTORY -u XDG_CONFIG_HOME "$@" \
    cmake -S "$source" -B "$scratch/build" -DPRETTLE_BUILD_TESTS=OFF -DPRETTLE_INSTALL_USER=ON >/dev/null
  grep -rhoE 'DESTINATION "[^"]*/plug-ins/prettle"' "$scratch/build" --include=cmake_install.cmake |
    sed -e 's/^DESTINATION "//' -e 's/"$//' | head -n1
  rm -rf "$scratch/build"
}

home="$scratch/home"
profile=$(env -u GIMP3_DIRECTORY -u XDG_CONFIG_HOME HOME="$home" python3 -c '
import gi
gi.require_version("Gimp", "3.0")
from gi.repository import Gimp
print(Gimp.directory())')
for case in "HOME=$home|$profile" "HOME=$home GIMP3_DIRECTORY=$scratch/mine|$scratch/mine"; do
  settings=${case%|*} want="${case#*|}/plug-ins/prettle"
  # shellcheck disable=SC2086
  got=$(installs_into $settings)
  if [ "$got" = "$want" ]; then
    echo "ok: $settings installs into $got"
  else
    fail "$settings installs into '$got', not $want"
  fi
done
exit $status
