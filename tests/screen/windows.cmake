# The window stack, the field editors and the pop-up menu, on golden screens with scripted keys.
tarn_add_test(test_windows SOURCES windows_test.cpp windows_line_input_test.cpp windows_menu_test.cpp
              LIBS tarn_windows tarn_fake_terminal tarn_scripted_keys)
