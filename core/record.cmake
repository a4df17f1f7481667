# The QSO record layout, shared by tarn and TXTLOG.
add_library(tarn_record STATIC qso_record.cpp)
