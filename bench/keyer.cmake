# The keyer thread's timing and CPU (plain main; prints its figures).
add_executable(keyer_bench keyer_bench.cpp)
target_link_libraries(keyer_bench PRIVATE tarn_device_keying)
