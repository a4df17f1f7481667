# Screen output figures: full repaint and one-cell change through the terminal device.
add_executable(screen_bench screen_bench.cpp)
target_link_libraries(screen_bench PRIVATE tarn_terminal_output util Threads::Threads)
