# The two main meters with their holds, per "Main Meter Mode" and channel mode, fed sample by sample
# and a block at a time.
velqar_add_bench(bench_meters SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_meters.cpp LIBS velqar_dsp)
