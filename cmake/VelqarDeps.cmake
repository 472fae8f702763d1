# Libraries from Debian's packages (installed by tools/install-deps).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# TinyXML: the XML of the state chunk, the preset files and the flat XML tree.
find_path(TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
find_library(TINYXML_LIBRARY NAMES libtinyxml.a tinyxml REQUIRED)
add_library(velqar_tinyxml INTERFACE)
target_include_directories(velqar_tinyxml SYSTEM INTERFACE ${TINYXML_INCLUDE_DIR})
target_compile_definitions(velqar_tinyxml INTERFACE TIXML_USE_STL)
target_link_libraries(velqar_tinyxml INTERFACE ${TINYXML_LIBRARY})

# stb_image and stb_truetype (header-only use; implementations compiled once in platform/graphics).
find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
add_library(velqar_stb INTERFACE)
target_include_directories(velqar_stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})

# msgpack-c: linked into every deliverable with its symbols hidden.
find_library(MSGPACKC_STATIC NAMES libmsgpackc.a REQUIRED)

# cairo for drawing the editor.
pkg_check_modules(CAIRO IMPORTED_TARGET cairo)
# The editor's window in hosts on Linux (Xlib with a cairo surface on it).
pkg_check_modules(CAIROX11 IMPORTED_TARGET cairo-xlib x11)

# libsndfile for the command-line host and the audio-file tests.
pkg_check_modules(SNDFILE IMPORTED_TARGET sndfile)

# The LV2 headers for the LV2 wrapper, and lilv for the LV2 tests and the command-line host.
pkg_check_modules(LV2 IMPORTED_TARGET lv2)
pkg_check_modules(LILV IMPORTED_TARGET lilv-0)
