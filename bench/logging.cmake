# Logging core figures: start-up with a 100,000-QSO log, one durable append, entry line work per key,
# memory per logged QSO.
add_executable(logging_bench logging_bench.cpp)
target_link_libraries(logging_bench PRIVATE tarn_logging tarn_scripted_keys)
