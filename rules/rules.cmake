# Exchange-text rules shared by tarn and TXTLOG (pure: no screen, no files).
add_library(tarn_jarl STATIC jarl_cut.cpp)
