# The terminal's key bytes decoded into PC-98 keys, and the scripted keyboard for tests.
add_library(tarn_key_decoder STATIC key_decoder.cpp)
target_link_libraries(tarn_key_decoder PUBLIC tarn_keyboard)
add_library(tarn_scripted_keys STATIC scripted_keys.cpp)
target_link_libraries(tarn_scripted_keys PUBLIC tarn_key_decoder)
add_library(tarn_terminal_input STATIC terminal_input.cpp)
target_link_libraries(tarn_terminal_input PUBLIC tarn_key_decoder tarn_shutdown tarn_runtime_error)
