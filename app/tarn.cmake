# tarn, the logger.
add_executable(tarn main.cpp)
target_link_libraries(tarn PRIVATE tarn_logging tarn_terminal_input tarn_terminal_output tarn_shutdown
                      tarn_runtime_error Threads::Threads)
# The operator tools' keys, plugged in by wireModules.
target_link_libraries(tarn PRIVATE tarn_tool_keys)
