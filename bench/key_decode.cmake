# Decoding a key from its bytes.
add_executable(key_decode_bench key_decode_bench.cpp)
target_link_libraries(key_decode_bench PRIVATE tarn_key_decoder tarn_scripted_keys benchmark::benchmark)
