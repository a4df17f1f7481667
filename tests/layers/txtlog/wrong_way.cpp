// The converter reaching into the logger's rules: the layer check must report it.
#include "base/qso_record.h"
#include "device/host_files.h"
#include "rules/exchange_rules.h"
