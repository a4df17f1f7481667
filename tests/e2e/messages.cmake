tarn_add_test(test_e2e_messages SOURCES messages_e2e_test.cpp LIBS tarn_e2e LABELS e2e)
add_dependencies(test_e2e_messages tarn)
