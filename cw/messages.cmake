# Stored CW messages, macros, CQ loops and the function-key labels.
add_library(tarn_messages STATIC messages.cpp)
target_link_libraries(tarn_messages PUBLIC tarn_cw tarn_record)
