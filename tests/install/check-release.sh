#!/usr/bin/env bash
# check-release.sh SOURCE_DIR BUILD_DIR version|archive
#   version: the one version number of VERSION is the one CHANGELOG.md's
#            newest entry, the built AppStream metainfo's newest release (with
#            the entry's date) and prettle-batch --version give.
#   archive: tools/make-source-archive makes prettle-plugins-VERSION.tar.gz
#            with everything below prettle-plugins-VERSION/, and that tree
#            alone configures and builds (skipped where git cannot read the
#            checkout, as in a worktree whose repository is outside the env).
set -euo pipefail
source=$1 build=$2 what=$3
status=0
fail() { echo "FAIL: $*"; status=1; }
version=$(head -n1 "$source/VERSION")

case "$what" in
version)
  entry=$(grep -m1 '^## ' "$source/CHANGELOG.md" || true)
  [[ $entry =~ ^##\ ([0-9.]+)\ —\ ([0-9]{4}-[0-9]{2}-[0-9]{2})$ ]] ||
    { echo "FAIL: CHANGELOG.md's newest entry '$entry' is not '## VERSION — YYYY-MM-DD'"; exit 1; }
  logged=${BASH_REMATCH[1]} date=${BASH_REMATCH[2]}
  [ "$logged" = "$version" ] || fail "CHANGELOG.md's newest entry is $logged, VERSION says $version"
  release=$(grep -m1 -o '<release [^>]*>' "$build/org.gimp.GIMP.Plugin.Prettle.metainfo.xml" || true)
  [ "$release" = "<release version=\"$version\" date=\"$date\">" ] ||
    fail "the metainfo's newest release is '$release', not version $version of $date"
  said=$("$source/tools/prettle-batch" --version)
  [ "$said" = "prettle-batch $version" ] || fail "prettle-batch --version says '$said', not $version"
  [ $status = 1 ] || echo "ok: version $version of $date in CHANGELOG.md, the metainfo and prettle-batch --version"
  ;;
archive)
  git() { command git -c safe.directory="$source" -C "$source" "$@"; }
  if ! git rev-parse --git-dir >/dev/null 2>&1; then
    echo "skipped: git cannot read the repository of $source here"
    exit 77
  fi
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  archive=$("$source/tools/make-source-archive" -o "$scratch" 2>/dev/null)
  committed=$(git show HEAD:VERSION | head -n1)
  [ "$(basename "$archive")" = "prettle-plugins-$committed.tar.gz" ] || fail "the archive is named $(basename "$archive")"
  tops=$(tar -tzf "$archive" | cut -d/ -f1 | sort -u)
  [ "$tops" = "prettle-plugins-$committed" ] || fail "the archive's top folders are: $(tr '\n' ' ' <<<"$tops")"
  tar -xzf "$archive" -C "$scratch"
  tree=$scratch/prettle-plugins-$committed
  for file in VERSION CHANGELOG.md LICENSE README.md CMakeLists.txt; do
    [ -f "$tree/$file" ] || fail "the archive has no $file"
  done
  [ ! -e "$tree/.git" ] || fail "the archive holds .git"
  if cmake -S "$tree" -B "$scratch/build" -DCMAKE_BUILD_TYPE=Release -DPRETTLE_BUILD_TESTS=OFF >"$scratch/log" 2>&1 &&
     cmake --build "$scratch/build" -j "$(nproc)" >>"$scratch/log" 2>&1; then
    echo "ok: $(basename "$archive") configures and builds on its own"
  else
    fail "the archive's tree does not build: $(tail -5 "$scratch/log" | tr '\n' ' ')"
  fi
  ;;
*) echo "check-release.sh: version or archive, not '$what'" >&2; exit 2 ;;
esac
exit $status
