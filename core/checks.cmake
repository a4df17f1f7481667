# Duplicate, partial and multiplier checks, the status screen and the statistics.
add_library(tarn_checks STATIC dupe_check.cpp statistics.cpp status_display.cpp)
target_link_libraries(tarn_checks PUBLIC tarn_rules tarn_log tarn_logging tarn_windows tarn_screen tarn_keyboard tarn_text)
# The rules and checks plugged into the logger's hooks and entry-line keys.
add_library(tarn_rule_hooks STATIC rule_hooks.cpp)
target_link_libraries(tarn_rule_hooks PUBLIC tarn_checks tarn_logging tarn_audio tarn_clock)
