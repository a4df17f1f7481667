tarn_add_test(test_log_store SOURCES log_store_test.cpp LIBS tarn_log)
tarn_add_test(test_command_line SOURCES command_line_test.cpp LIBS tarn_logging)
tarn_add_test(test_entry_line SOURCES entry_line_test.cpp LIBS tarn_logging tarn_scripted_keys)
