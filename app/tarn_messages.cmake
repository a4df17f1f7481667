# The keyer's devices and the message keys, plugged in by wireModules.
target_link_libraries(tarn PRIVATE tarn_message_keys tarn_keyer_devices tarn_keyer_settings)
