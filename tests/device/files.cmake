tarn_add_test(test_file_names SOURCES file_names_test.cpp LIBS tarn_files)
