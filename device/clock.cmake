# Wall clock, monotonic time and pauses; a fake clock for tests.
add_library(tarn_clock STATIC clock.cpp)
