# The "Info" window and the multiplier status window.
add_library(tarn_score_windows STATIC score_summary.cpp multiplier_status.cpp)
target_link_libraries(tarn_score_windows PUBLIC tarn_tool_window tarn_checks tarn_rules tarn_keyboard)
