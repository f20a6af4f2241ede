#!/usr/bin/env bash
# check-texture-objects.sh SOURCE_DIR: the texture assembly the build
# generates (cmake/TextureAssembly.cmake, as the configure picks it for each
# system) assembles with clang for ELF, Mach-O and COFF targets, and defines
# the name that C code of that target refers to, global, in a read-only
# section, over exactly the stream's bytes.
set -euo pipefail
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# 13 bytes: not a multiple of the alignment, with a NUL and 0xff inside.
stream="$scratch/texture.pixdata"
printf 'Gdk\000Pixbuf\377end' >"$stream"
symbol=texture_fixture_1
printf 'extern const unsigned char %s[];\nconst unsigned char *texture_use(void) { return %s; }\n' \
  "$symbol" "$symbol" >"$scratch/use.c"

# clang target | CMAKE_SYSTEM_NAME | CMAKE_SYSTEM_PROCESSOR | pointer size | section
cases="x86_64-linux-gnu|Linux|x86_64|8|.rodata.$symbol
aarch64-linux-gnu|Linux|aarch64|8|.rodata.$symbol
armv7-linux-gnueabihf|Linux|armv7l|4|.rodata.$symbol
x86_64-unknown-freebsd14|FreeBSD|amd64|8|.rodata.$symbol
arm64-apple-macos11|Darwin|arm64|8|__const
x86_64-apple-macos10.15|Darwin|x86_64|8|__const
x86_64-w64-windows-gnu|Windows|AMD64|8|.rdata
i686-w64-windows-gnu|Windows|x86|4|.rdata
aarch64-w64-windows-gnu|Windows|ARM64|8|.rdata"

while IFS='|' read -r target system processor pointer section; do
  dir="$scratch/$target"
  mkdir "$dir"
  cmake -DSYSTEM_NAME="$system" -DPROCESSOR="$processor" -DPOINTER_SIZE="$pointer" \
        -DSYMBOL="$symbol" -DSTREAM="$stream" -DOUTPUT="$dir/texture.S" \
        -P "$source/cmake/TextureAssembly.cmake"
  if ! said=$(clang -target "$target" -c "$dir/texture.S" -o "$dir/texture.o" 2>&1) || [ -n "$said" ]; then
    fail "$target: the texture assembly does not assemble cleanly: $said"
    continue
  fi
  clang -target "$target" -c "$scratch/use.c" -o "$dir/use.o"
  # The name the target's C code asks for.
  wanted=$(llvm-nm --undefined-only "$dir/use.o" | awk '{print $NF}' | grep "$symbol" || true)
  line=$(llvm-nm --defined-only "$dir/texture.o" | awk -v name="$wanted" '$NF == name')
  # Global and read-only: R for ELF and COFF, S (a section of its own) for Mach-O's __TEXT,__const.
  if [ -z "$wanted" ] || [[ ! $line =~ \ [RS]\  ]]; then
    fail "$target: C code refers to '$wanted'; the texture object defines: $(llvm-nm "$dir/texture.o" | tr '\n' ';')"
    continue
  fi
  # The section's bytes in hex, from llvm-objdump's dump (offset, up to four
  # groups of hex, then the text).
  held=$(llvm-objdump -s --section="$section" "$dir/texture.o" |
         awk '/^ [0-9a-f]+ / { for (i = 2; i <= 5 && $i ~ /^[0-9a-f]+$/; i++) printf "%s", $i }')
  if [ "$held" != "$(od -An -tx1 -v "$stream" | tr -d ' \n')" ]; then
    fail "$target: the section $section does not hold exactly the stream's bytes: $held"
    continue
  fi
  echo "ok: $target defines $wanted in $section"
done <<<"$cases"
exit $status
