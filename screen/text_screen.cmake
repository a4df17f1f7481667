# Shift-JIS and text helpers (no terminal; TXTLOG links them) and the 80 x 25 text screen.
add_library(tarn_text STATIC sjis.cpp text_helpers.cpp)
target_link_libraries(tarn_text PUBLIC tarn_files)
add_library(tarn_screen STATIC text_screen.cpp)
target_link_libraries(tarn_screen PUBLIC tarn_text)
