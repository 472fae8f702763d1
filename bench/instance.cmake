# One instance's heap and creation time through the VST3 wrapper at 48 kHz.
if(TARGET velqar_vst3_plugin)
  velqar_add_bench(bench_instance SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_instance.cpp LIBS velqar_vst3_plugin)
endif()
