# The case-insensitive file-name helper, shared by tarn and TXTLOG.
add_library(tarn_files STATIC file_names.cpp)
