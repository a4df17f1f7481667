# The contest rules and checks, plugged in by wireModules.
target_link_libraries(tarn PRIVATE tarn_rule_hooks)
