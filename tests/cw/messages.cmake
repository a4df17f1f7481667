tarn_add_test(test_messages SOURCES messages_test.cpp LIBS tarn_messages)
tarn_add_test(test_message_sending SOURCES message_sending_test.cpp LIBS tarn_messages tarn_config)
tarn_add_test(test_message_editor SOURCES message_editor_test.cpp LIBS tarn_message_editor tarn_scripted_keys)
tarn_add_test(test_cw_settings SOURCES cw_settings_test.cpp LIBS tarn_cw_settings tarn_scripted_keys)
tarn_add_test(test_message_keys SOURCES message_keys_test.cpp LIBS tarn_keyer_keys tarn_scripted_keys)
tarn_add_test(test_message_keyer_thread SOURCES message_keyer_thread_test.cpp
              LIBS tarn_message_keys tarn_device_keying tarn_scripted_keys LABELS threaded)
