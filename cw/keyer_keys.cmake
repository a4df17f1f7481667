# The keyer's own entry-line keys, paddle capture into the call field and keyer device errors, and
# what sending does for the entry line.
add_library(tarn_keyer_keys STATIC keyer_keys.cpp cw_sending.cpp)
target_link_libraries(tarn_keyer_keys PUBLIC tarn_message_keys)
