# Compiler settings shared by every target of the project.

# Warnings on everywhere; product code builds clean.
add_compile_options(-Wall -Wextra -Wpedantic -Wno-unused-parameter)
# Exact IEEE arithmetic: the filters and meters rely on the order of operations.
add_compile_options(-fno-fast-math -ffp-contract=off)

if(VELQAR_SANITIZE)
  add_compile_options(-fsanitize=${VELQAR_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${VELQAR_SANITIZE})
  # A host calls a module's entry points through its own declaration of the binary interface, as
  # every host does; clang's check of the callee's exact C++ type would take that for an error.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND VELQAR_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize=function)
  endif()
endif()

# The build tools that make a build fast where Debian has them: mold links every target, and
# ccache keeps compiled objects outside the checkout for the next build of any checkout.
option(VELQAR_FAST_LINK "Link with mold when it is installed" ON)
if(VELQAR_FAST_LINK)
  find_program(VELQAR_MOLD mold)
  if(VELQAR_MOLD)
    # Every segment on a page of its own: mold 1.10 may start the read-only-after-relocation range at
    # a thread-local section that ends a page short of the writable segment, and the loader then
    # fails to protect the unmapped page between ("cannot apply additional memory protection").
    add_link_options(-fuse-ld=mold -Wl,-z,separate-loadable-segments)
  endif()
endif()
option(VELQAR_CCACHE "Compile through ccache when it is installed" ON)
if(VELQAR_CCACHE)
  find_program(VELQAR_CCACHE_PROGRAM ccache)
  if(VELQAR_CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${VELQAR_CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${VELQAR_CCACHE_PROGRAM})
  endif()
endif()

# In the fuzz configuration every library carries coverage instrumentation,
# so each fuzz target is guided through the code it calls.
if(VELQAR_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The tests' own translation units build at -Og in the optimised configurations (empty: the
# configuration's own flags).
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(velqar_test_opt -Og)
else()
  set(velqar_test_opt "")
endif()
set(VELQAR_TEST_CODE_OPTIMISATION "${velqar_test_opt}" CACHE STRING "Extra compile options of the tests' own code")

# velqar_add_tests(<name> SOURCES ... LIBS ... [LABELS ...] [TSAN])
# One GoogleTest executable, each test registered with CTest. Executables
# marked TSAN also run in the ThreadSanitizer configuration, which builds
# nothing else (the target velqar_tests builds every test executable of a
# configuration and what they run).
function(velqar_add_tests name)
  cmake_parse_arguments(T "TSAN" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT VELQAR_BUILD_TESTS)
    return()
  endif()
  if(VELQAR_SANITIZE STREQUAL "thread" AND NOT T_TSAN)
    return()
  endif()
  if(T_TSAN)
    list(APPEND T_LABELS tsan)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} velqar_test_paths GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  # The tests' own code is compiled for a short build; the product code they call keeps the
  # configuration's optimisation.
  target_compile_options(${name} PRIVATE ${VELQAR_TEST_CODE_OPTIMISATION})
  add_dependencies(velqar_tests ${name})
  set(props)
  if(T_LABELS)
    set(props PROPERTIES LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${props})
endfunction()

# velqar_add_fuzzer(<name> SOURCES ... LIBS ...)
# A libFuzzer target, built only in the fuzz configuration (clang).
function(velqar_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT VELQAR_BUILD_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzzers)
  set_property(GLOBAL APPEND PROPERTY VELQAR_FUZZERS ${name})
endfunction()

# velqar_add_library(<name> DIRS dir... [LIBS ...])
# A static library of every .cpp in the given folders (relative to the
# calling CMakeLists), or an interface library while they hold only headers.
# Sources include headers by their path from the project root.
function(velqar_add_library name)
  cmake_parse_arguments(L "" "" "DIRS;LIBS" ${ARGN})
  set(sources)
  foreach(d ${L_DIRS})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.c)
    list(APPEND sources ${s})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${L_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${L_LIBS})
  endif()
endfunction()

# velqar_add_test_dir(<name> [LIBS ...] [TSAN])
# Every .cpp of the calling folder becomes one test executable.
function(velqar_add_test_dir name)
  cmake_parse_arguments(D "TSAN" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(tsan)
  if(D_TSAN)
    set(tsan TSAN)
  endif()
  velqar_add_tests(${name} SOURCES ${sources} LIBS ${D_LIBS} ${tsan})
endfunction()
