# The keyboard: KeyCodes, the program's CAPS state and the key reading operations.
add_library(tarn_keyboard STATIC keyboard.cpp)
target_link_libraries(tarn_keyboard PUBLIC tarn_text tarn_runtime_error)
