# Pictures become GdkPixdata streams at build time and are linked in as
# read-only data through the assembler's .incbin, one symbol per picture named
# after its file (texture_classic_LOMO_1.png -> texture_classic_LOMO_1), in
# the target's object format (TextureAssembly.cmake).
#
#   add_texture_streams(TARGET DIR dir [CHANNELS rgb|rgba|any] HEADER name.h)
#
# adds every dir/texture_*.png to TARGET and writes HEADER, which declares the
# symbols, into the target's generated include folder.
include("${CMAKE_CURRENT_LIST_DIR}/TextureAssembly.cmake")
texture_object_format(PRETTLE_TEXTURE_FORMAT PRETTLE_TEXTURE_PREFIX
                      "${CMAKE_SYSTEM_NAME}" "${CMAKE_SYSTEM_PROCESSOR}" "${CMAKE_SIZEOF_VOID_P}")

function(add_texture_streams target)
  cmake_parse_arguments(ARG "" "DIR;CHANNELS;HEADER" "" ${ARGN})
  if(NOT ARG_CHANNELS)
    set(ARG_CHANNELS any)
  endif()
  file(GLOB pictures CONFIGURE_DEPENDS "${ARG_DIR}/texture_*.png")
  list(SORT pictures)
  set(gen "${CMAKE_CURRENT_BINARY_DIR}/${target}-textures")
  file(MAKE_DIRECTORY "${gen}")
  set(decls "")
  foreach(picture IN LISTS pictures)
    get_filename_component(symbol "${picture}" NAME_WE)
    set(stream "${gen}/${symbol}.pixdata")
    set(asm "${gen}/${symbol}.S")
    add_custom_command(
      OUTPUT "${stream}"
      COMMAND texture-stream --channels ${ARG_CHANNELS} "${picture}" "${stream}"
      DEPENDS texture-stream "${picture}"
      COMMENT "Texture stream ${symbol}"
      VERBATIM)
    texture_assembly(text ${PRETTLE_TEXTURE_FORMAT} "${PRETTLE_TEXTURE_PREFIX}" ${symbol} "${stream}")
    file(CONFIGURE OUTPUT "${asm}" CONTENT "${text}" @ONLY)
    set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${stream}" GENERATED TRUE)
    target_sources(${target} PRIVATE "${asm}" "${stream}")
    string(APPEND decls "extern const guint8 ${symbol}[];\n")
  endforeach()
  if(ARG_HEADER)
    file(CONFIGURE OUTPUT "${gen}/${ARG_HEADER}" CONTENT
"// Generated from the pictures in ${ARG_DIR}.
#pragma once
#include <glib.h>
extern \"C\" {
${decls}}
")
    target_include_directories(${target} PUBLIC "${gen}")
  endif()
endfunction()
