# The case-insensitive file-name helper, shared by tarn and TXTLOG.
add_library(tarn_files STATIC file_names.cpp)
# Reading, appending, replacing and locking the host's files, for tarn and TXTLOG.
add_library(tarn_host_files STATIC host_files.cpp)
target_link_libraries(tarn_host_files PUBLIC tarn_files tarn_runtime_error)
