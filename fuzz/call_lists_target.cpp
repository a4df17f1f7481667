// The super check partial file, the operator list and a typed scratch-sheet line as any bytes: every
// super check entry is at most 20 bytes of one line and no comment; the operator table holds at most
// 50 operators with names and texts within their columns; a scratch line always has its 29-column
// layout.
#include "base/operator_list.h"
#include "fuzz/fuzz_target.h"
#include "tools/memo_editor.h"
#include "tools/super_check.h"

namespace tarn::fuzz {

void callListsTarget(std::string_view input) {
  const ScpList list = loadScpList(input);
  for (std::size_t k = 0; k < list.size(); ++k) {
    const std::string_view e = list.entry(k);
    expect(e.size() <= kScpEntryWidth, "a super check entry is at most 20 bytes");
    expect(e.find('\n') == std::string_view::npos, "a super check entry is one line");
    expect(e.empty() || (e[0] != ';' && e[0] != '#'), "comment lines are no entries");
    expect(wildMatch(e, e), "an entry matches itself");
  }
  const OperatorTable ops = readOperatorList(input);
  expect(ops.count >= 1 && ops.count <= kOperatorSlots - 1, "1 to 51 operators with a list file");
  for (const OperatorEntry& e : ops.entries) {
    expect(e.name.size() <= kOperatorNameWidth, "a name is at most 20 bytes");
    expect(e.powerClass <= 3, "a power class indexes PLMH");
    expect(e.phoneText.size() <= 20 && e.cwText.size() <= 20, "the $O texts are at most 20 bytes");
    expect(e.cwText.empty() || e.cwText.back() != ' ', "the $O texts have no trailing blanks");
  }
  const std::string line = scratchLine(input.substr(0, 28));
  expect(line.size() == 29 && line[0] == ' ', "a noted line is 29 columns from a blank");
}

}  // namespace tarn::fuzz
