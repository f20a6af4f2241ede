# The assembly that links one texture stream in as read-only data, for the
# object format of the target: ELF (Linux, the BSDs), Mach-O (macOS) or COFF
# (Windows with MinGW or clang).  GNU as and LLVM's assembler read all three;
# only the section directives and the symbol prefix differ.
#
#   texture_object_format(FORMAT PREFIX SYSTEM_NAME PROCESSOR POINTER_SIZE)
#     sets FORMAT to ELF, MACHO or COFF and PREFIX to what the C compiler puts
#     before a C name (Mach-O and 32-bit x86 Windows: "_").
#   texture_assembly(TEXT FORMAT PREFIX SYMBOL STREAM)
#     sets TEXT to the assembly defining the global SYMBOL over STREAM's bytes.
#
# As a script, `cmake -DSYSTEM_NAME=Darwin -DPROCESSOR=arm64 -DPOINTER_SIZE=8
# -DSYMBOL=name -DSTREAM=file -DOUTPUT=file.S -P TextureAssembly.cmake` writes
# what the build would write on that system (the tests assemble it for each).

function(texture_object_format format_var prefix_var system_name processor pointer_size)
  set(prefix "")
  if(system_name MATCHES "^(Darwin|iOS|tvOS|visionOS|watchOS)$")
    set(format MACHO)
    set(prefix "_")
  elseif(system_name MATCHES "^(Windows|CYGWIN|MSYS|WindowsStore)$")
    set(format COFF)
    # Only 32-bit x86 decorates C names on Windows.
    if(pointer_size EQUAL 4 AND processor MATCHES "^(x86|X86|i[3-6]86|AMD64|x86_64)$")
      set(prefix "_")
    endif()
  else()
    set(format ELF)
  endif()
  set(${format_var} ${format} PARENT_SCOPE)
  set(${prefix_var} "${prefix}" PARENT_SCOPE)
endfunction()

function(texture_assembly text_var format prefix symbol stream)
  set(name "${prefix}${symbol}")
  if(format STREQUAL "MACHO")
    set(text "\t.section __TEXT,__const
\t.balign 4
\t.globl ${name}
${name}:
\t.incbin \"${stream}\"
")
  elseif(format STREQUAL "COFF")
    set(text "\t.section .rdata,\"dr\"
\t.balign 4
\t.globl ${name}
${name}:
\t.incbin \"${stream}\"
")
  else()
    # No @type suffixes: "@" starts a comment on 32-bit ARM, and a section
    # named .rodata.* or .note.* takes its type from the name.
    set(text "\t.section .rodata.${name},\"a\"
\t.balign 4
\t.globl ${name}
\t.type ${name}, STT_OBJECT
${name}:
\t.incbin \"${stream}\"
\t.size ${name}, . - ${name}
\t.section .note.GNU-stack,\"\"
")
  endif()
  set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  foreach(setting SYSTEM_NAME PROCESSOR POINTER_SIZE SYMBOL STREAM OUTPUT)
    if(NOT DEFINED ${setting})
      message(FATAL_ERROR "TextureAssembly.cmake needs -D${setting}=...")
    endif()
  endforeach()
  texture_object_format(format prefix "${SYSTEM_NAME}" "${PROCESSOR}" "${POINTER_SIZE}")
  texture_assembly(text ${format} "${prefix}" "${SYMBOL}" "${STREAM}")
  file(WRITE "${OUTPUT}" "${text}")
endif()
