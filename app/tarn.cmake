# The whole logger wired (a library, so the whole-screen tests run it in-process).
add_library(tarn_program STATIC program.cpp)
target_link_libraries(tarn_program PUBLIC tarn_logging tarn_contest_rules tarn_keyer_keys tarn_message_keys
                      tarn_tool_keys tarn_free_memory tarn_keyer_devices tarn_keyer_settings tarn_clock tarn_host_files
                      tarn_wake_signal)
# tarn, the logger.
add_executable(tarn main.cpp)
target_link_libraries(tarn PRIVATE tarn_program tarn_terminal_input tarn_terminal_output tarn_shutdown
                      tarn_runtime_error Threads::Threads)
