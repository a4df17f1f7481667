# The keyer state machine, element table and paddle logic (pure: no devices).
add_library(tarn_cw STATIC
  ${CMAKE_CURRENT_LIST_DIR}/element_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/paddle.cpp)
target_link_libraries(tarn_cw PUBLIC tarn_files tarn_record tarn_runtime_error tarn_text)
# The keyer's settings from the configuration (kept apart so the keyer itself needs no config).
add_library(tarn_keyer_settings STATIC ${CMAKE_CURRENT_LIST_DIR}/keyer_settings.cpp)
target_link_libraries(tarn_keyer_settings PUBLIC tarn_cw tarn_config)
