# The cell-to-glyph mapping, the test terminal and the ncursesw renderer.
tarn_add_test(test_glyph_map SOURCES glyph_map_test.cpp LIBS tarn_fake_terminal)
tarn_add_test(test_terminal_output SOURCES terminal_output_test.cpp LIBS tarn_terminal_output LABELS threaded)
target_link_libraries(test_terminal_output PRIVATE util)
