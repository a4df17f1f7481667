# Recorded voice messages: WAV files of VOICEDIR read with libsndfile, played through the audio device.
add_library(tarn_voice STATIC voice.cpp)
target_link_libraries(tarn_voice PUBLIC tarn_audio tarn_cw tarn_files tarn_host_files PkgConfig::SNDFILE)
