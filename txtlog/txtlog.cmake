# TXTLOG, the converter: log file and memo file to the text listing. Links only the shared libraries.
add_library(tarn_txtlog STATIC converter_run.cpp converter_console.cpp field_input.cpp listing_format.cpp
            romaji_kana.cpp run_settings.cpp qso_clock.cpp summary_file.cpp score_sheet.cpp export_qsos.cpp
            jarl_log.cpp cabrillo_log.cpp adif_log.cpp)
target_link_libraries(tarn_txtlog PUBLIC tarn_record tarn_files tarn_text tarn_cfgline tarn_jarl
                      tarn_runtime_error tarn_shutdown tarn_key_decoder tarn_host_files)
add_executable(TXTLOG main.cpp)
target_link_libraries(TXTLOG PRIVATE tarn_txtlog)
