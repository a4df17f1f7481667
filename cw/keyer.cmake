# The keyer state machine, element table and paddle logic (pure: no devices).
add_library(tarn_cw STATIC
  ${CMAKE_CURRENT_LIST_DIR}/element_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/paddle.cpp)
target_link_libraries(tarn_cw PUBLIC tarn_files tarn_record tarn_runtime_error)
