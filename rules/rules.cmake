# Exchange-text rules shared by tarn and TXTLOG (pure: no screen, no files).
add_library(tarn_jarl STATIC jarl_cut.cpp)
target_link_libraries(tarn_jarl PUBLIC tarn_text)
# The multiplier list and tables and the exchange rules of the logger.
add_library(tarn_rules STATIC multiplier_list.cpp exchange_rules.cpp log_nodes.cpp qso_line.cpp)
target_link_libraries(tarn_rules PUBLIC tarn_jarl tarn_config tarn_text tarn_files tarn_record)
