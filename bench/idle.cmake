# The real program waiting at the entry line and in a CQ loop: wake-ups and CPU per thread, and the
# main thread's work from a key to the screen at 100,000 QSOs.
add_executable(idle_bench idle_bench.cpp)
target_link_libraries(idle_bench PRIVATE tarn_record util Threads::Threads)
target_compile_definitions(idle_bench PRIVATE TARN_BIN_DIR="${PROJECT_BINARY_DIR}/bin")
add_dependencies(idle_bench tarn)
