# Host automation through the VST3 wrapper: eight dynamic bands with and without four automated
# band parameters, 48 kHz stereo, blocks of 512 and 64.
if(TARGET velqar_vst3_plugin)
  velqar_add_bench(bench_automation SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_automation.cpp
                   LIBS velqar_vst3_plugin)
endif()
