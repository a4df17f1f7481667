# The terminal: the one cell-to-glyph mapping, the test terminal (page as text), and the ncursesw renderer.
add_library(tarn_glyphs STATIC glyph_map.cpp)
target_link_libraries(tarn_glyphs PUBLIC tarn_screen)
add_library(tarn_fake_terminal STATIC fake_terminal.cpp)
target_link_libraries(tarn_fake_terminal PUBLIC tarn_glyphs)
add_library(tarn_terminal_output STATIC terminal_output.cpp)
target_link_libraries(tarn_terminal_output PUBLIC tarn_glyphs tarn_shutdown PRIVATE ${CURSES_LIBRARIES})
target_include_directories(tarn_terminal_output PRIVATE ${CURSES_INCLUDE_DIRS})
