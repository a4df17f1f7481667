tarn_add_test(test_e2e_serial SOURCES serial_e2e_test.cpp LIBS tarn_e2e util LABELS e2e)
add_dependencies(test_e2e_serial tarn)
