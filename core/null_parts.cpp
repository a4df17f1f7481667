#include "core/null_parts.h"

#include "core/entry_line.h"
#include "core/qso_fields.h"
#include "core/tarn.h"

namespace tarn {

NullParts::NullParts(Tarn& t) : rules(t.settings), display(t) {}

void NoDisplay::drawQsoLine(const QsoRecord& q, int row, bool /*highlighted*/) { drawEntryLine(t_, q, row + 2); }

int NoContestRules::points(Band band, Mode mode) { return tablePoints(settings_, band, mode); }

}  // namespace tarn
