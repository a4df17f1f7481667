tarn_add_test(test_e2e_logging SOURCES logging_e2e_test.cpp LIBS tarn_e2e tarn_log LABELS e2e)
add_dependencies(test_e2e_logging tarn)
tarn_add_test(test_e2e_plain_terminal SOURCES plain_terminal_test.cpp LIBS tarn_e2e LABELS e2e)
add_dependencies(test_e2e_plain_terminal tarn)
