# The log store and its files.
add_library(tarn_log STATIC log_store.cpp)
target_link_libraries(tarn_log PUBLIC tarn_record tarn_files tarn_rules tarn_host_files)
# Start-up, command line, main loop and the entry line.
add_library(tarn_logging STATIC command_line.cpp entry_line.cpp logger_parts.cpp main_loop.cpp startup.cpp)
target_link_libraries(tarn_logging PUBLIC tarn_log tarn_config tarn_windows tarn_screen tarn_keyboard tarn_clock)
