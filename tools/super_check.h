// Super check partial: the list of known contest calls (the SPC file, default TARN.SPC, or -SC / -SP)
// searched while the operator types a call.
//
// ScpList holds the entries in file order, each the first 20 bytes of its line exactly as they stand
// (no case folding, no trimming); lines beginning with ";" or "#" are comments; LF and CR LF line ends
// are both read, and a UTF-8 file is taken to Shift-JIS like every text file. The list is built once
// at start-up and never changes; a missing file gives an empty list.
//
// Two views: the super check window (NFER, "^", GRPH U, CTRL f10: every entry holding the typed call,
// three columns of 12 a page) and the SuperCheck2 panel (SHIFT NFER, GRPH E: the first 16 entries
// wildMatch accepts, kept open across QSOs and drawn again before every key wait of the entry line).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/qso_record.h"
#include "screen/keyboard.h"
#include "screen/wait.h"
#include "screen/text_screen.h"
#include "screen/windows.h"
#include "tools/side_panel.h"

namespace tarn {

inline constexpr std::size_t kScpEntryWidth = 20;

struct ScpList {
  std::string text;                    // the entries one after another
  std::vector<std::uint32_t> starts;   // entry k is text[starts[k], starts[k + 1]); one more than entries
  ScpList() : starts{0} {}
  std::size_t size() const { return starts.size() - 1; }
  std::string_view entry(std::size_t k) const {
    return std::string_view(text).substr(starts[k], starts[k + 1] - starts[k]);
  }
};

// The list from the file's bytes (Shift-JIS or UTF-8).
ScpList loadScpList(std::string_view fileBytes);

// Without "?" in the pattern: the pattern occurs anywhere in the candidate. With "?": the candidate,
// from its first character, matches the pattern position by position, "?" standing for any character.
bool wildMatch(std::string_view pattern, std::string_view candidate);

// The call as typed: position 1 always, then up to the first blank after it (at most 10 characters);
// an empty call field gives a single space.
std::string partialCall(const QsoRecord& q);

// The super check window: every entry holding the partial call, three columns of 12, "Hit any key,
// ESC to quit" after each full page, "Hit any key" at the end; ESC ends it.
void showSuperCheck(Wait& wait, const ScpList& list,
                    const QsoRecord& qso, bool editMode);

// The SuperCheck2 panel: columns 3..26, rows 3..20, over the log window (tools/side_panel.h: closing
// it leaves blanks, which the caller covers by redrawing the log window; it steps aside in edit mode).
struct SuperCheckPanel final : SidePanel {
  SuperCheckPanel(TextScreen& screen, const ScpList& list) : SidePanel(screen, true), list_(list) {}
  // Frame and lines: the first 16 entries wildMatch accepts for the partial call.
  void draw(const QsoRecord& q) override;

 private:
  PanelArea area() const override { return {3, 3, 26, 20}; }
  const ScpList& list_;
};

}  // namespace tarn
