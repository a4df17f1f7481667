// A header of base/ that reaches up into the logger: the layer check must report it.
#include "base/sjis.h"
#include "core/tarn.h"
