// The function-key label line and the editors of the stored CW messages.
//
// The label line is row 25: for keys 1..8 seven label columns and one separator column each, then
// " Multi " at column 65 and "Partial" at column 73 (the keys bound there elsewhere).
#pragma once

#include <cstdint>

#include "cw/messages.h"
#include "screen/keyboard.h"
#include "screen/wait.h"
#include "screen/text_screen.h"
#include "screen/windows.h"

namespace tarn {

inline constexpr std::uint8_t kLabelAttribute = kAttrCyan | kAttrReverse;
inline constexpr std::uint8_t kLabelSeparatorAttribute = kAttrWhite;
// The message editor's field takes up to 255 characters; the stored message keeps the first 100.
inline constexpr std::uint8_t kMessageEditorCapacity = 255;

// draw labels: the CW labels of currentBank, or with phoneWithVoice (a phone mode with the voice
// player present) the voice labels of voiceBank.
void drawLabels(TextScreen& screen, const MessageBank& bank, bool phoneWithVoice);

// edit message: message n (1..8) of currentBank in a "Message #na" / "#nb" window; the field takes up to
// 255 characters, RETURN stores the text cut to 100, ESC keeps the old one. The caller redraws the
// labels.
void editMessage(Wait& wait, MessageBank& bank, int n);

// choose and edit message: the "Set message" list; up and down move the bar (wrapping), RETURN
// edits the message under the bar and comes back to the list, ESC leaves. `edited` runs after each
// edit (the caller redraws the labels there).
void chooseAndEditMessage(Wait& wait, MessageBank& bank,
                          const std::function<void()>& edited = {});

}  // namespace tarn
