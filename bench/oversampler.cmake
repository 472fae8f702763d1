# Cost of the oversampler's up-and-down converter pairs, beside libsoxr (for comparison only).
pkg_check_modules(SOXR IMPORTED_TARGET soxr)
if(SOXR_FOUND)
  velqar_add_bench(bench_oversampler SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_oversampler.cpp
                   LIBS velqar_dsp PkgConfig::SOXR)
  target_compile_definitions(bench_oversampler PRIVATE VELQAR_BENCH_SOXR=1)
else()
  velqar_add_bench(bench_oversampler SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_oversampler.cpp LIBS velqar_dsp)
endif()
