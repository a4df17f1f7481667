tarn_add_test(test_qso_record SOURCES qso_record_test.cpp LIBS tarn_record)
