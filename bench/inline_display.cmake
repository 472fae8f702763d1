# One picture of the LV2 inline display (the EQ curve for the host's own window).
if(TARGET velqar_lv2_plugin)
  velqar_add_bench(bench_inline_display SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_inline_display.cpp
                   LIBS velqar_lv2_plugin)
endif()
