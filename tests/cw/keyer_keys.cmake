tarn_add_test(test_keyer_keys SOURCES keyer_keys_test.cpp LIBS tarn_keyer_keys tarn_contest_rules tarn_scripted_keys)
tarn_add_test(test_keyer_device_error SOURCES keyer_device_error_test.cpp
              LIBS tarn_keyer_keys tarn_device_keying tarn_scripted_keys LABELS threaded)
