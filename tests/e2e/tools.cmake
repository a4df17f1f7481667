tarn_add_test(test_e2e_tools SOURCES tools_e2e_test.cpp LIBS tarn_e2e tarn_record LABELS e2e)
add_dependencies(test_e2e_tools tarn)
