tarn_add_test(test_txtlog SOURCES listing_format_test.cpp romaji_kana_test.cpp run_settings_test.cpp
              field_input_test.cpp qso_clock_test.cpp converter_console_test.cpp LIBS tarn_txtlog util)
tarn_add_test(test_txtlog_program SOURCES converter_program_test.cpp LIBS tarn_txtlog)
add_dependencies(test_txtlog_program TXTLOG)
tarn_add_test(test_txtlog_submitted SOURCES submitted_logs_test.cpp LIBS tarn_txtlog)
add_dependencies(test_txtlog_submitted TXTLOG)
tarn_add_test(test_txtlog_e2e SOURCES txtlog_e2e_test.cpp LIBS tarn_e2e tarn_record LABELS e2e)
add_dependencies(test_txtlog_e2e TXTLOG)
# The converter's score figures against the logger's own status table: this test links both.
tarn_add_test(test_txtlog_score SOURCES score_sheet_test.cpp LIBS tarn_txtlog tarn_checks tarn_scripted_keys
              tarn_fake_terminal)
