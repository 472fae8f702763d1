# Silence after a burst against silence from the start: nothing left to decay into subnormal numbers.
velqar_add_bench(bench_tail SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_tail.cpp LIBS velqar_core)
