# The longest process call against the median one while another thread hammers the plug-in, per
# format and "OS Mode", 64-frame blocks.
if(TARGET velqar_vst3_plugin AND TARGET velqar_vst2_plugin AND TARGET velqar_lv2_plugin AND TARGET velqar_clap_lib AND
   TARGET velqar_aax_description)
  velqar_add_bench(bench_hammer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_hammer.cpp
                   LIBS velqar_vst3_plugin velqar_vst2_plugin velqar_lv2_plugin velqar_clap_lib velqar_aax_description
                        velqar_test_paths GTest::gtest)
  target_include_directories(bench_hammer PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
