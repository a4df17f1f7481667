# The transceiver's lines, the paddle contacts and the keyer thread.
add_library(tarn_device_keying STATIC key_port.cpp paddle_input.cpp ticker.cpp)
target_link_libraries(tarn_device_keying PUBLIC tarn_cw tarn_files tarn_shutdown Threads::Threads)
# Side tone, duplicate beep and voice clips through PortAudio, or a WAV file in tests.
add_library(tarn_audio STATIC audio.cpp)
target_link_libraries(tarn_audio PUBLIC PkgConfig::PORTAUDIO Threads::Threads)
