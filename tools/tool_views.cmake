# The help viewer, the QSO graph, the memory gauge and the sub-screen.
add_library(tarn_tool_views STATIC help_viewer.cpp qso_graph.cpp memory_gauge.cpp sub_screen.cpp)
target_link_libraries(tarn_tool_views PUBLIC tarn_tool_window tarn_rules tarn_log tarn_keyboard tarn_files tarn_host_files)
