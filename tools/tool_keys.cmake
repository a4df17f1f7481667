# The operator tools' entry-line keys, plugged in by app/.
add_library(tarn_tool_keys STATIC tool_keys.cpp)
target_link_libraries(tarn_tool_keys PUBLIC tarn_score_windows tarn_tool_views tarn_logging tarn_checks)
