tarn_add_test(test_log_store SOURCES log_store_test.cpp LIBS tarn_log)
