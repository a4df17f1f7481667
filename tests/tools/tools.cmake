set(TARN_TOOLS_GOLDEN "${CMAKE_CURRENT_SOURCE_DIR}/golden")
tarn_add_test(test_score_windows SOURCES score_summary_test.cpp multiplier_status_test.cpp
              LIBS tarn_score_windows tarn_scripted_keys tarn_fake_terminal)
target_compile_definitions(test_score_windows PRIVATE TARN_GOLDEN_DIR="${TARN_TOOLS_GOLDEN}")
tarn_add_test(test_tool_views SOURCES help_viewer_test.cpp qso_graph_test.cpp memory_gauge_test.cpp sub_screen_test.cpp
              LIBS tarn_tool_views tarn_free_memory tarn_scripted_keys tarn_fake_terminal)
target_compile_definitions(test_tool_views PRIVATE TARN_GOLDEN_DIR="${TARN_TOOLS_GOLDEN}")
tarn_add_test(test_help_keys SOURCES help_keys_test.cpp LIBS tarn_program)
