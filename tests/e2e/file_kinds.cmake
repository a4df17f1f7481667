tarn_add_test(test_e2e_file_kinds SOURCES file_kinds_test.cpp LIBS tarn_e2e util LABELS e2e)
add_dependencies(test_e2e_file_kinds tarn TXTLOG)
