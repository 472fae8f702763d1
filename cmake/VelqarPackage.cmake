# The install rules and the Debian package: `cmake --build --preset release --target package` makes
# velqar_<version>_amd64.deb, which puts each format where Linux hosts search for everyone
# (/usr/lib/lv2, /usr/lib/vst3, /usr/lib/vst as Debian's own plug-in packages do, /usr/lib/clap),
# velqar-host in /usr/bin with its manual page, and the copyright and changelog in
# /usr/share/doc/velqar. `cmake --install` puts the same under CMAKE_INSTALL_PREFIX (/usr/local,
# where the hosts search too).
if(NOT VELQAR_BUILD_DELIVERABLES)
  return()
endif()

# Folders 0755 and files 0644 whatever the builder's umask; the plug-in modules are loaded, not run.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(velqar_module_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# Manual pages and changelogs are compressed as Debian keeps them (-n: no name or time inside, the
# same bytes every build).
find_program(VELQAR_GZIP gzip REQUIRED)

if(TARGET velqar_vst3_bundle)
  install(TARGETS velqar_vst3_bundle LIBRARY DESTINATION lib/vst3/Velqar.vst3/Contents/x86_64-linux
          PERMISSIONS ${velqar_module_permissions} COMPONENT vst3)
endif()
if(TARGET velqar_vst2_module)
  install(TARGETS velqar_vst2_module LIBRARY DESTINATION lib/vst
          PERMISSIONS ${velqar_module_permissions} COMPONENT vst2)
endif()
if(TARGET velqar_lv2_module AND TARGET velqar_lv2_bundle)
  install(TARGETS velqar_lv2_module LIBRARY DESTINATION lib/lv2/Velqar.lv2
          PERMISSIONS ${velqar_module_permissions} COMPONENT lv2)
  install(FILES ${PROJECT_BINARY_DIR}/Velqar.lv2/manifest.ttl ${PROJECT_BINARY_DIR}/Velqar.lv2/Velqar.ttl
                ${PROJECT_BINARY_DIR}/Velqar.lv2/presets.ttl
          DESTINATION lib/lv2/Velqar.lv2 COMPONENT lv2)
endif()
# The CLAP module is one file, Velqar.clap.
if(TARGET velqar_clap_plugin)
  install(TARGETS velqar_clap_plugin LIBRARY DESTINATION lib/clap
          PERMISSIONS ${velqar_module_permissions} COMPONENT clap)
elseif(EXISTS ${PROJECT_SOURCE_DIR}/formats/clap/CMakeLists.txt)
  message(WARNING "formats/clap builds no target velqar_clap_plugin: the package carries no CLAP module")
endif()

if(TARGET velqar-host)
  install(TARGETS velqar-host RUNTIME DESTINATION bin COMPONENT host)
  # The manual page.
  set(velqar_man ${PROJECT_BINARY_DIR}/packaging/velqar-host.1)
  configure_file(${PROJECT_SOURCE_DIR}/tools/velqar-host/velqar-host.1.in ${velqar_man} @ONLY)
  add_custom_command(OUTPUT ${velqar_man}.gz
    COMMAND ${VELQAR_GZIP} -9nf ${velqar_man} -c > ${velqar_man}.gz
    DEPENDS ${velqar_man}
    COMMENT "Compressing velqar-host's manual page")
  add_custom_target(velqar_host_man ALL DEPENDS ${velqar_man}.gz)
  install(FILES ${velqar_man}.gz DESTINATION share/man/man1 COMPONENT host)
endif()

set(velqar_changelog ${PROJECT_BINARY_DIR}/packaging/changelog)
configure_file(${PROJECT_SOURCE_DIR}/packaging/deb/changelog.in ${velqar_changelog} @ONLY)
add_custom_command(OUTPUT ${velqar_changelog}.gz
  COMMAND ${VELQAR_GZIP} -9nf ${velqar_changelog} -c > ${velqar_changelog}.gz
  DEPENDS ${velqar_changelog}
  COMMENT "Compressing the package's changelog")
add_custom_target(velqar_package_changelog ALL DEPENDS ${velqar_changelog}.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/deb/copyright DESTINATION share/doc/velqar COMPONENT doc)
install(FILES ${velqar_changelog}.gz DESTINATION share/doc/velqar RENAME changelog.gz COMPONENT doc)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/deb/lintian-overrides DESTINATION share/lintian/overrides
        RENAME velqar COMPONENT doc)

# One package of every component. The formats it carries, for its description.
set(velqar_formats "LV2, VST3, VST2")
set(velqar_clap_text "")
if(TARGET velqar_clap_plugin)
  string(APPEND velqar_formats ", CLAP")
  set(velqar_clap_text "\n - the CLAP module in /usr/lib/clap,")
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velqar)
set(CPACK_PACKAGE_VENDOR Kelmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kelmora <support@example.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "eight-band dynamic equaliser plug-in (${velqar_formats})")
# The long description (CPack puts the summary before it and indents it as Debian wants).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Velqar is an eight-band dynamic equaliser: every band is a static or
dynamic filter (shelves, peak, low and high cuts) on all channels, left,
right, mid or side, driven by its own signal or an external side chain,
with 2x/4x oversampling, a loudness-matching output stage, meters and an
editor with a spectrum analyser.

This package installs, where audio hosts find them without any setting:
 - the LV2 bundle in /usr/lib/lv2,
 - the VST3 bundle in /usr/lib/vst3,
 - the VST2 module in /usr/lib/vst,${velqar_clap_text}
and velqar-host, a command-line host that processes audio files with
the plug-in.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://kelmora.com/plugins/velqar)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Only what is listed above goes into the package (no install rule of a dependency).
set(CPACK_COMPONENTS_ALL vst3 vst2 lv2 clap host doc)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
include(CPack)
