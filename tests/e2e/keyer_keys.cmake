tarn_add_test(test_e2e_keyer_keys SOURCES keyer_keys_e2e_test.cpp LIBS tarn_e2e LABELS e2e)
add_dependencies(test_e2e_keyer_keys tarn)
