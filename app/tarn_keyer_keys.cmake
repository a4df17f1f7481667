# The keyer's own entry-line keys, plugged in by wireModules.
target_link_libraries(tarn PRIVATE tarn_keyer_keys)
