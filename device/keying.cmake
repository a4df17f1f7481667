# The main thread's wake-up that the keyer thread raises (an eventfd).
add_library(tarn_wake_signal STATIC wake_signal.cpp)
target_link_libraries(tarn_wake_signal PUBLIC tarn_runtime_error)
# The transceiver's lines, the paddle contacts and the keyer thread.
add_library(tarn_device_keying STATIC key_port.cpp paddle_input.cpp ticker.cpp)
target_link_libraries(tarn_device_keying PUBLIC tarn_cw tarn_files tarn_shutdown Threads::Threads)
# Side tone, duplicate beep and voice clips through PortAudio, or a WAV file in tests.
add_library(tarn_audio STATIC audio.cpp)
target_link_libraries(tarn_audio PUBLIC PkgConfig::PORTAUDIO Threads::Threads)
# The keyer's devices opened from the settings and the keyer thread started on them.
add_library(tarn_keyer_devices STATIC keyer_devices.cpp)
target_link_libraries(tarn_keyer_devices PUBLIC tarn_device_keying tarn_audio tarn_config)
