tarn_add_test(test_keyer SOURCES keyer_test.cpp LIBS tarn_cw)
tarn_add_test(test_paddle SOURCES paddle_test.cpp LIBS tarn_cw)
tarn_add_test(test_keyer_settings SOURCES keyer_settings_test.cpp LIBS tarn_keyer_settings)
