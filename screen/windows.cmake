# The window stack, the field editors and the pop-up menu.
add_library(tarn_windows STATIC windows.cpp line_input.cpp menu.cpp)
target_link_libraries(tarn_windows PUBLIC tarn_screen tarn_keyboard tarn_runtime_error)
