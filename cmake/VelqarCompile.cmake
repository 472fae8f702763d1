# Compiler settings shared by every target of the project.

# Warnings on everywhere; product code builds clean.
add_compile_options(-Wall -Wextra -Wpedantic -Wno-unused-parameter)
# Exact IEEE arithmetic: the filters and meters rely on the order of operations.
add_compile_options(-fno-fast-math -ffp-contract=off)

if(VELQAR_SANITIZE)
  add_compile_options(-fsanitize=${VELQAR_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${VELQAR_SANITIZE})
endif()

# In the fuzz configuration every library carries coverage instrumentation,
# so each fuzz target is guided through the code it calls.
if(VELQAR_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# velqar_add_tests(<name> SOURCES ... LIBS ... [LABELS ...] [TSAN])
# One GoogleTest executable, each test registered with CTest. Executables
# marked TSAN also run in the ThreadSanitizer configuration, which builds
# nothing else.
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
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE VELQAR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             VELQAR_BINARY_DIR="${PROJECT_BINARY_DIR}")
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
