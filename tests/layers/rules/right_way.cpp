// Includes that follow the layers: the check must accept them.
#include "base/qso_record.h"
#include "config/settings.h"
#include "rules/multiplier_list.h"
#include "screen/menu.h"
