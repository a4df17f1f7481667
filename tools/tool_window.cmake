# The frame every operator tool runs in.
add_library(tarn_tool_window STATIC tool_window.cpp)
target_link_libraries(tarn_tool_window PUBLIC tarn_windows tarn_screen tarn_text)
