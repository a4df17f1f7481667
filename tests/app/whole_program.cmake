tarn_add_test(test_whole_program SOURCES whole_program_test.cpp LIBS tarn_program tarn_fake_terminal)
target_compile_definitions(test_whole_program PRIVATE TARN_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/golden"
                           TARN_EXAMPLES="${PROJECT_SOURCE_DIR}/examples")
