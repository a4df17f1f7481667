# The log store and its files.
add_library(tarn_log STATIC log_store.cpp)
target_link_libraries(tarn_log PUBLIC tarn_record tarn_files)
