# Stored CW messages, macros, CQ loops and the function-key labels.
add_library(tarn_messages STATIC messages.cpp)
target_link_libraries(tarn_messages PUBLIC tarn_cw tarn_record tarn_text)
# The label line and the message editors (screen, windows, field editors).
add_library(tarn_message_editor STATIC message_editor.cpp)
target_link_libraries(tarn_message_editor PUBLIC tarn_messages tarn_windows tarn_runtime_error)
# The CW functions menu, the fixed speed toggle and keyboard sending.
add_library(tarn_cw_settings STATIC cw_settings.cpp)
target_link_libraries(tarn_cw_settings PUBLIC tarn_message_editor)
# The entry-line keys of the messages, CQ loops, CW settings and voice messages, and what the entry line asks of them.
add_library(tarn_message_keys STATIC message_keys.cpp)
target_link_libraries(tarn_message_keys PUBLIC tarn_cw_settings tarn_voice tarn_logging tarn_device_keying)
