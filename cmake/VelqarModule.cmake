# velqar_add_module(<target> OUTPUT_NAME <name> SUFFIX <.so|...> OUTPUT_DIR <dir>
#                   EXPORT_MAP <version script> SOURCES ... LIBS ...)
# One loadable plug-in module: a shared library that exports only what its version script
# names. Every library inside keeps its symbols hidden, msgpack-c goes in whole, and outside
# the sanitizer builds the link refuses undefined symbols.
function(velqar_add_module target)
  cmake_parse_arguments(M "" "OUTPUT_NAME;SUFFIX;OUTPUT_DIR;EXPORT_MAP" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${M_SOURCES})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${M_OUTPUT_NAME} PREFIX "" SUFFIX ${M_SUFFIX}
    LIBRARY_OUTPUT_DIRECTORY ${M_OUTPUT_DIR}
    LINK_DEPENDS ${M_EXPORT_MAP})
  target_link_libraries(${target} PRIVATE ${M_LIBS}
    -Wl,--whole-archive ${MSGPACKC_STATIC} -Wl,--no-whole-archive)
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${M_EXPORT_MAP} -Wl,--exclude-libs,ALL)
  if(NOT VELQAR_SANITIZE)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()
