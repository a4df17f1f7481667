set(TARN_TOOLS_GOLDEN "${CMAKE_CURRENT_SOURCE_DIR}/golden")
tarn_add_test(test_score_windows SOURCES score_summary_test.cpp multiplier_status_test.cpp
              LIBS tarn_score_windows tarn_scripted_keys tarn_fake_terminal)
target_compile_definitions(test_score_windows PRIVATE TARN_GOLDEN_DIR="${TARN_TOOLS_GOLDEN}")
