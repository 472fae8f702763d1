# The spectrum display painted by the cairo image back end, and its spectrogram row.
velqar_add_bench(bench_spectrum SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_spectrum.cpp
                 LIBS velqar_spectrum velqar_editor velqar_resources)
