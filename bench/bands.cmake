# Cost of the band filters and dynamics per stereo sample, one band and eight bands.
velqar_add_bench(bench_bands SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_bands.cpp LIBS velqar_dsp)
