# Rules and checks figures with a 100,000-QSO log: duplicate check plus redraw after a key, recomputing
# the statistics with COUNTHIGH and MODE, loading the full multiplier list.
add_executable(rules_bench rules_bench.cpp)
target_link_libraries(rules_bench PRIVATE tarn_contest_rules tarn_scripted_keys tarn_host_files)
target_compile_definitions(rules_bench PRIVATE TARN_SHARED_DATA="${TARN_SHARED_DATA}")
