# The configuration line syntax (pure; TXTLOG links it too).
add_library(tarn_cfgline STATIC config_line.cpp)
# The settings table and the reader of tarn.cfg.
add_library(tarn_config STATIC settings.cpp config_file.cpp)
target_link_libraries(tarn_config PUBLIC tarn_cfgline tarn_record tarn_text tarn_files)
