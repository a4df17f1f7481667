# Duplicate, partial and multiplier checks, the status screen and the statistics.
add_library(tarn_checks STATIC dupe_check.cpp statistics.cpp status_display.cpp)
target_link_libraries(tarn_checks PUBLIC tarn_rules tarn_log tarn_logging tarn_windows tarn_screen tarn_keyboard tarn_text)
# The contest rules and the status screen as the logging core asks for them, and the check keys.
add_library(tarn_contest_rules STATIC contest_rules.cpp)
target_link_libraries(tarn_contest_rules PUBLIC tarn_checks tarn_logging tarn_clock)
