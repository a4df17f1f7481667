# Shift-JIS and text helpers, the text screen's writers and console.
tarn_add_test(test_text_helpers SOURCES sjis_test.cpp text_helpers_test.cpp LIBS tarn_text)
tarn_add_test(test_text_screen SOURCES text_screen_test.cpp LIBS tarn_screen)
