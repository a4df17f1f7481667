tarn_add_test(test_shutdown SOURCES shutdown_test.cpp LIBS tarn_shutdown tarn_runtime_error)
tarn_add_test(test_clock SOURCES clock_test.cpp LIBS tarn_clock)
