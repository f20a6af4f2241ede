# Sourced by tools/effect-sheet and tools/prettle-looks: the photo argument,
# the build, one headless GIMP per kind of look, and the results and sheets
# in the output folder.  Set before sourcing: top (the checkout) and tool
# (the command's name, which heads its lines).
#
# What a command prints: on stdout the progress, a line per look, and the
# paths of the sheets; on stderr one line per failure, nothing else.  GIMP's
# whole output is kept in build/sheet/KIND-gimp.log.  The results are made
# in a folder of their own inside the output folder and take the place of
# the old ones only when there is at least one look among them: a run that
# makes nothing leaves the output folder as it found it, and no output
# folder where there was none.
#
#   SHEET_BUILD  a build tree with the plug-ins already built: no build (the tests use it)
#   SHEET_OUT    the folder for the sheets and results instead of out/ (in the checkout)
#   SHEET_SIZE   what the single results are scaled to fit (default 800 pixels)

# One build tree per GIMP version (GIMP3_ENV_VERSION), as tools/run-tests keeps them.
builds=$top/build; [ "${GIMP3_ENV_VERSION:-3.0}" = 3.0 ] || builds=$top/build-$GIMP3_ENV_VERSION
work="$builds/sheet"

sheet_fail() { echo "$tool: $2" >&2; exit "$1"; }

# sheet_photo [PHOTO]: outside the GIMP 3 environment, checks PHOTO, copies
# it where the environment's root sees it (the checkout) and runs the command
# again inside, with the settings; inside, sets photo (the file GIMP opens)
# and photo_name (what the messages call it).
sheet_photo() {
  photo=${SHEET_INPUT:-} photo_name=${SHEET_NAME:-}
  if [ $# -gt 0 ] && [ -n "$1" ]; then
    [ -f "$1" ] && [ -r "$1" ] || sheet_fail 2 "cannot read the photo $1"
    photo=$(realpath -- "$1") photo_name=$1
  fi
  if [ -z "${GIMP3_ENV:-}" ]; then
    if [ -n "$photo" ]; then
      mkdir -p "$work"
      local base
      base=$(basename "$photo")
      cp -- "$photo" "$work/input-${base//[^A-Za-z0-9._-]/_}"
      photo="$work/input-${base//[^A-Za-z0-9._-]/_}"
    fi
    exec "$top/tools/gimp3-env" env SHEET_INPUT="$photo" SHEET_NAME="$photo_name" SHEET_ONLY="${SHEET_ONLY:-}" \
      SHEET_SIZE="${SHEET_SIZE:-800}" SHEET_BUILD="${SHEET_BUILD:-}" SHEET_OUT="${SHEET_OUT:-}" "$top/tools/$tool"
  fi
  if [ -z "$photo" ]; then
    photo="$builds/demo/sample.png"
    [ -s "$photo" ] || { mkdir -p "$(dirname "$photo")"; python3 "$top/tools/pictures/make_sample_photo.py" "$photo"; }
  fi
  photo_name=${photo_name:-$photo}
  stem=$(basename "${photo%.*}")
  stem=${stem#input-}
}

# sheet_build: sets plugins, the build tree that holds the plug-ins, made
# here (Release, as tools/readme-pictures expects it) unless SHEET_BUILD
# names one.
sheet_build() {
  mkdir -p "$work"
  if [ -n "${SHEET_BUILD:-}" ]; then
    plugins=$SHEET_BUILD
    return
  fi
  plugins="$work/build"
  echo "$tool: building"
  local log="$work/build.log"
  { cmake -S "$top" -B "$plugins" -DPRETTLE_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release &&
      cmake --build "$plugins" -j "$(nproc)"; } >"$log" 2>&1 || sheet_fail 1 "the build failed (see $log)"
}

# sheet_start: sets out, the output folder, and stage, the folder the
# results are made in; what the run leaves of either goes when it ends.
sheet_start() {
  out=${SHEET_OUT:-$top/out}
  out_was_there=
  [ -d "$out" ] && out_was_there=1
  mkdir -p "$out"
  stage=$(mktemp -d "$out/.$tool-XXXXXX")
  trap sheet_clean_up EXIT
}

sheet_clean_up() {
  rm -rf "$stage"
  [ -n "$out_was_there" ] || rmdir "$out" 2>/dev/null || true
}

# Lines GIMP prints whatever the plug-ins do: its start-up chatter, and
# warnings that a python-fu or script-fu batch which only opens, copies,
# pastes and saves PNGs gets too: the plug-ins' "Broken pipe" as they exit
# (GIMP 3.0), the contexts and GeglBuffers left at GIMP's exit after a
# paste, a plug-in (the interpreter, a file loader) not yet gone at GIMP's
# exit on a loaded machine, and the image loaders'
# missing sandbox in the environment's root (GIMP 3.2); and the three lines
# rimline prints to standard output per frame by design.
SHEET_GIMP_NOISE="gimp_wire_read[(][)]: unexpected EOF|Welcome to GIMP|batch command executed successfully|\
tag cache|cannot open display|^[[:space:]]*$|gimp_flush[(][)]: error: Broken pipe|\
list of contexts not empty upon exit|^stale context: |gegl_tile_cache_destroy: runtime check failed|\
GeglBuffers leaked|plug-in '[^']*' never exited|Glycin running without sandbox|\
^layer:[0-9a-f]+ w:[0-9]+ h:[0-9]+$|^gimp_edit_copy (start [.][.][.]|[01])$"

# sheet_render KIND LABEL PLUGIN ITEMS: one headless GIMP with a profile of
# its own holding the plug-in PLUGIN (a path in the build tree) makes the
# looks ITEMS of KIND (tools/sheets/sheet_render.py) into $stage/KIND,
# printing a line per look headed LABEL.  Its failures are in
# $stage/KIND.status.  GIMP's lines before the first look are held back:
# when the photo cannot be opened they are the loader's own account of what
# the one failure line says.
sheet_render() {
  local kind=$1 label=$2 plugin=$3 items=$4
  local profile name log="$work/$kind-gimp.log"
  name=$(basename "$plugin")
  profile=$(mktemp -d)
  mkdir -p "$profile/plug-ins/$name" "$stage/$kind"
  cp "$plugins/$plugin" "$profile/plug-ins/$name/"
  : >"$stage/$kind.status"
  GIMP3_DIRECTORY="$profile" SHEET_KIND="$kind" SHEET_LABEL="$label" SHEET_ITEMS="$items" SHEET_PHOTO="$photo" \
    SHEET_NAME="$photo_name" SHEET_DIR="$stage/$kind" SHEET_STATUS="$stage/$kind.status" \
    "$("$top/tools/gimp-binary" console)" -i --quit --batch-interpreter=python-fu-eval \
    -b "exec(open('$top/tools/sheets/sheet_render.py').read())" 2>&1 </dev/null | tee "$log" |
    awk -v noise="$SHEET_GIMP_NOISE" -v label="$label: " '
      $0 ~ noise { next }
      !started && index($0, label) == 1 { started = 1; for (i = 0; i < held; i++) print kept[i] }
      started { print; fflush(); next }
      { kept[held++] = $0 }' || true
  rm -rf "$profile"
  grep -qx "0 done" "$stage/$kind.status" || echo "1 GIMP did not finish the $kind (see $log)" >>"$stage/$kind.status"
}

# sheet_keep KIND MERGE: once at least one look of KIND was made, the
# results take the place of $out/$stem-KIND (or join them, MERGE=1); true
# when they did.
sheet_keep() {
  local kind=$1 merge=$2 final="$out/$stem-$1"
  [ -n "$(find "$stage/$kind" -name '*.png' ! -name original.png -print -quit)" ] || return 1
  if [ "$merge" = 1 ] && [ -d "$final" ]; then
    mv -f "$stage/$kind"/* "$final/"
  else
    rm -rf "$final"
    mv "$stage/$kind" "$final"
  fi
}

# sheet_report: prints each failure of the run once (the kinds share the
# photo, so each says alike when it cannot be opened) and returns the first
# failure's code, 0 when there was none.
sheet_report() {
  local code=0 first text
  while read -r first text; do
    [ "$first" != 0 ] || continue
    echo "$tool: $text" >&2
    [ "$code" != 0 ] || code=$first
  done < <(cat "$stage"/*.status 2>/dev/null | awk '!seen[$0]++')
  return "$code"
}
