tarn_add_test(test_file_names SOURCES file_names_test.cpp LIBS tarn_files)
tarn_add_test(test_host_files SOURCES host_files_test.cpp LIBS tarn_host_files)
