tarn_add_test(test_voice SOURCES voice_test.cpp LIBS tarn_voice)
