tarn_add_test(test_key_port SOURCES key_port_test.cpp LIBS tarn_device_keying)
tarn_add_test(test_key_lines_off SOURCES key_lines_off_test.cpp LIBS tarn_device_keying)
tarn_add_test(test_ticker SOURCES ticker_test.cpp LIBS tarn_device_keying tarn_audio LABELS threaded)
tarn_add_test(test_audio SOURCES audio_test.cpp LIBS tarn_audio PkgConfig::SNDFILE)
