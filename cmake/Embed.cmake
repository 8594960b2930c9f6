# embed_files(<target> NAMESPACE <ns> FILES <name>=<path> ... [BROTLI])
#
# Makes a static library <target> with one header <target>.hpp declaring, for
# every file, `extern const std::span<const unsigned char> <name>;` in
# namespace <ns>. With BROTLI the files are compressed at build time and the
# spans hold the compressed bytes.
function(embed_files target)
  cmake_parse_arguments(EMB "BROTLI" "NAMESPACE" "FILES" ${ARGN})
  set(outdir ${CMAKE_CURRENT_BINARY_DIR}/embed_${target})
  file(MAKE_DIRECTORY ${outdir})
  set(header ${outdir}/${target}.hpp)
  set(decls "")
  set(sources "")
  foreach(entry IN LISTS EMB_FILES)
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 path)
    if(NOT IS_ABSOLUTE "${path}")
      set(path ${CMAKE_CURRENT_SOURCE_DIR}/${path})
    endif()
    set(input ${path})
    if(EMB_BROTLI)
      set(input ${outdir}/${name}.br)
      add_custom_command(OUTPUT ${input}
        COMMAND ${BROTLI_EXE} -q 11 -f -o ${input} ${path}
        DEPENDS ${path} VERBATIM)
    endif()
    set(src ${outdir}/${name}.cpp)
    add_custom_command(OUTPUT ${src}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${src} -DNAME=${name}
              -DNAMESPACE=${EMB_NAMESPACE} -P ${PROJECT_SOURCE_DIR}/cmake/EmbedOne.cmake
      DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/EmbedOne.cmake VERBATIM)
    list(APPEND sources ${src})
    string(APPEND decls "extern const std::span<const unsigned char> ${name};\n")
  endforeach()
  file(GENERATE OUTPUT ${header} CONTENT
"#pragma once\n#include <span>\nnamespace ${EMB_NAMESPACE} {\n${decls}}  // namespace ${EMB_NAMESPACE}\n")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${outdir})
endfunction()
