# The terminal: the one cell-to-glyph mapping, the test terminal (page as text), and the ncursesw renderer.
add_library(tarn_glyphs STATIC glyph_map.cpp)
target_link_libraries(tarn_glyphs PUBLIC tarn_screen)
add_library(tarn_fake_terminal STATIC fake_terminal.cpp)
target_link_libraries(tarn_fake_terminal PUBLIC tarn_glyphs)
