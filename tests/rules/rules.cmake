tarn_add_test(test_jarl_cut SOURCES jarl_cut_test.cpp LIBS tarn_jarl)
