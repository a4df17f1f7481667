# The tmux harness of the end-to-end tests, and the stand-in program they drive until the logger's
# screens run.
add_library(tarn_e2e STATIC tmux_harness.cpp)
add_executable(tarn_demo tarn_demo.cpp)
target_link_libraries(tarn_demo PRIVATE tarn_windows tarn_terminal_output tarn_terminal_input tarn_shutdown
                      tarn_runtime_error tarn_text)
tarn_add_test(test_e2e_demo SOURCES demo_test.cpp LIBS tarn_e2e LABELS e2e)
add_dependencies(test_e2e_demo tarn_demo)
