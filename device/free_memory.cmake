# The memory still free for the process, for the memory gauge.
add_library(tarn_free_memory STATIC free_memory.cpp)
target_link_libraries(tarn_free_memory PUBLIC tarn_tool_views)
