# The keyer's own entry-line keys, paddle capture into the call field and keyer device errors.
add_library(tarn_keyer_keys STATIC keyer_keys.cpp)
target_link_libraries(tarn_keyer_keys PUBLIC tarn_message_keys)
