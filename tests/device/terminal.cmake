# The cell-to-glyph mapping, the test terminal and the ncursesw renderer.
tarn_add_test(test_glyph_map SOURCES glyph_map_test.cpp LIBS tarn_fake_terminal)
