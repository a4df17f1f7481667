# Logging core figures: start-up with a 100,000-QSO log (in the process and as the real program on a
# pseudo-terminal), one durable append, entry line work per key, memory per logged QSO.
add_executable(logging_bench logging_bench.cpp)
target_link_libraries(logging_bench PRIVATE tarn_logging tarn_contest_rules tarn_scripted_keys tarn_host_files util)
target_compile_definitions(logging_bench PRIVATE TARN_SHARED_DATA="${TARN_SHARED_DATA}")
add_dependencies(logging_bench tarn)
