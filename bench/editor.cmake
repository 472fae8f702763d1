# The whole editor painted by the cairo image back end: a full paint, and one frame of the window's
# work (idle tick and repaint of what changed) with a programme playing and with silence.
velqar_add_bench(bench_editor SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_editor.cpp
                 LIBS velqar_editor velqar_core velqar_resources)
