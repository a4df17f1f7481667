# TXTLOG converting a 100,000-QSO log with memos.
add_executable(txtlog_bench txtlog_bench.cpp)
target_link_libraries(txtlog_bench PRIVATE tarn_txtlog)
