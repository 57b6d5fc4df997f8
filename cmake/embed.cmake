# razad_embed(<target> <name> <file>)
# Links the bytes of <file> into <target>. Code reads them through the generated header
# <razad_embed/<name>.h> as razad_embed::<name>() (a std::string_view over the bytes; a zero byte
# follows the data, so text files can also be used as C strings).
function(razad_embed target name file)
  get_filename_component(abs "${file}" ABSOLUTE)
  if(NOT EXISTS "${abs}")
    message(FATAL_ERROR "embedded file missing: ${abs} (run scripts/setup)")
  endif()
  set(dir "${CMAKE_BINARY_DIR}/embed")
  set(asm "${dir}/${name}.S")
  file(WRITE "${asm}.in"
    "    .section .rodata.razad_embed_${name},\"a\"\n"
    "    .global razad_embed_${name}_begin\n"
    "    .global razad_embed_${name}_end\n"
    "    .balign 16\n"
    "razad_embed_${name}_begin:\n"
    "    .incbin \"${abs}\"\n"
    "razad_embed_${name}_end:\n"
    "    .byte 0\n"
    "    .section .note.GNU-stack,\"\",@progbits\n")
  configure_file("${asm}.in" "${asm}" COPYONLY)
  file(WRITE "${dir}/include/razad_embed/${name}.h.in"
    "#pragma once\n"
    "#include <string_view>\n"
    "extern \"C\" const char razad_embed_${name}_begin[];\n"
    "extern \"C\" const char razad_embed_${name}_end[];\n"
    "namespace razad_embed {\n"
    "inline std::string_view ${name}() {\n"
    "    return {razad_embed_${name}_begin, static_cast<std::size_t>(razad_embed_${name}_end - razad_embed_${name}_begin)};\n"
    "}\n"
    "}  // namespace razad_embed\n")
  configure_file("${dir}/include/razad_embed/${name}.h.in" "${dir}/include/razad_embed/${name}.h" COPYONLY)
  set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${abs}")
  target_sources(${target} PRIVATE "${asm}")
  target_include_directories(${target} PUBLIC "${dir}/include")
endfunction()
