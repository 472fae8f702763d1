# The whole audio block of the plug-in (bands, converters, meters, analyser feed), stereo at 48 kHz.
velqar_add_bench(bench_block SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_block.cpp LIBS velqar_core)
