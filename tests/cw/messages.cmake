tarn_add_test(test_messages SOURCES messages_test.cpp LIBS tarn_messages)
