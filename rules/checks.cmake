# Duplicate, partial and multiplier checks, the status screen and the statistics.
add_library(tarn_checks STATIC dupe_check.cpp statistics.cpp status_display.cpp)
target_link_libraries(tarn_checks PUBLIC tarn_rules tarn_windows tarn_screen tarn_keyboard tarn_text)
