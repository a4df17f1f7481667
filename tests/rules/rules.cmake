tarn_add_test(test_jarl_cut SOURCES jarl_cut_test.cpp LIBS tarn_jarl)
tarn_add_test(test_multiplier_list SOURCES multiplier_list_test.cpp LIBS tarn_rules)
tarn_add_test(test_exchange_rules SOURCES exchange_rules_test.cpp LIBS tarn_rules)
