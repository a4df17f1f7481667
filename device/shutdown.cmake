# The undo registry run on every way out, and the run-time error of unnamed failures.
add_library(tarn_shutdown STATIC shutdown.cpp)
add_library(tarn_runtime_error STATIC runtime_error.cpp)
