# The contest rules and the status screen as the logging core asks for them, and the check keys.
add_library(tarn_contest_rules STATIC contest_rules.cpp)
target_link_libraries(tarn_contest_rules PUBLIC tarn_checks tarn_logging tarn_clock)
