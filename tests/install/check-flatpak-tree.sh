#!/usr/bin/env bash
# check-flatpak-tree.sh SOURCE_DIR: the Flatpak manifest follows the
# convention of GIMP 3's plug-in extension point (runtime org.gimp.GIMP,
# branch 3, GNOME 50's SDK, prefix /app/extensions/NAME for the id
# org.gimp.GIMP.Plugin.NAME), and a configure with exactly its CMake options
# and prefix, built and installed into a staging folder, gives the tree
# Flatpak GIMP reads: plug-ins/NAME/NAME with NAME/locale below the
# extension, which GIMP's "plug-ins" merge of the extensions finds, and the
# metainfo in share/metainfo.  GIMP started with that merged folder as its
# plug-in path finds the three procedures.  (Flatpak itself does not run here.)
set -euo pipefail
source=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/root-copy.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }
manifest=$source/packaging/org.gimp.GIMP.Plugin.Prettle.json

# id, prefix, then the CMake module's config-opts, one a line; the
# convention's mistakes on stderr.
python3 - "$manifest" >"$scratch/settings" <<'PYTHON' || status=1
import json, sys
manifest = json.load(open(sys.argv[1]))
name = manifest["id"].rsplit(".", 1)[-1]
wanted = {"runtime": "org.gimp.GIMP", "runtime-version": "stable", "branch": "3",
          "sdk": "org.gnome.Sdk//50", "build-extension": True}
for key, value in wanted.items():
    if manifest.get(key) != value:
        print("FAIL: the manifest's %s is %r, not %r" % (key, manifest.get(key), value), file=sys.stderr)
prefix = manifest["build-options"]["prefix"]
if not manifest["id"].startswith("org.gimp.GIMP.Plugin.") or prefix != "/app/extensions/" + name:
    print("FAIL: the extension %s has the prefix %s, not /app/extensions/%s" % (manifest["id"], prefix, name),
          file=sys.stderr)
modules = [m for m in manifest["modules"] if m.get("buildsystem", "").startswith("cmake")]
print(manifest["id"])
print(prefix)
for option in modules[0].get("config-opts", []):
    print(option)
PYTHON
{ read -r id; read -r prefix; mapfile -t options; } <"$scratch/settings"
echo "ok: $id, prefix $prefix, CMake options ${options[*]}"

cmake -S "$source" -B "$scratch/build" -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" >"$scratch/log" 2>&1 &&
  cmake --build "$scratch/build" -j "$(nproc)" >>"$scratch/log" 2>&1 &&
  DESTDIR="$scratch/stage" cmake --install "$scratch/build" >>"$scratch/log" 2>&1 ||
  { tail -20 "$scratch/log"; exit 1; }
extension=$scratch/stage$prefix
outside=$(cd "$scratch/stage" && find . -type f | sed 's|^\.||' | grep -v "^$prefix/" || true)
[ -z "$outside" ] || fail "the install writes outside the extension: $(tr '\n' ' ' <<<"$outside")"
for name in prettle rimline frayedge; do
  [ -x "$extension/plug-ins/$name/$name" ] || fail "no plug-ins/$name/$name in the extension"
  [ -f "$extension/plug-ins/$name/locale/fr/LC_MESSAGES/$name.mo" ] || fail "no French catalogue for $name beside it"
done
[ -f "$extension/share/metainfo/$id.metainfo.xml" ] || fail "no share/metainfo/$id.metainfo.xml in the extension"
[ ! -e "$extension/lib/gimp" ] || fail "the extension has a lib/gimp, which Flatpak GIMP does not read"

# Flatpak mounts each extension at /app/extensions/NAME and merges their
# plug-ins/ folders into /app/extensions/plug-ins, which GIMP reads.
merged=$scratch/stage/app/extensions/plug-ins
mkdir -p "$merged"
for plugin in "$extension"/plug-ins/*; do ln -s "$plugin" "$merged/"; done
found=$(gimp_procedures "" "$scratch/profile" "(plug-in-path \"\${gimp_plug_in_dir}/plug-ins:$merged\")")
for name in plug-in-prettle plug-in-rimline plug-in-frayedge; do
  grep -q "^$name|" <<<"$found" || fail "GIMP with the merged plug-ins folder does not find $name"
done
[ $status = 1 ] || echo "ok: the tree is Flatpak GIMP's, and GIMP finds the three procedures in it"
exit $status
