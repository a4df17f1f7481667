// The memory gauge: how much memory tarn can still take and how many more QSOs that holds, at what
// one logged QSO costs on this machine in every structure that holds it (app/ measures it). Read only.
#pragma once

#include <cstdint>
#include <string>

#include "screen/keyboard.h"
#include "screen/wait.h"
#include "screen/text_screen.h"
#include "screen/windows.h"

namespace tarn {

// What the host says is still free for this process, in bytes.
class FreeMemory {
 public:
  virtual ~FreeMemory() = default;
  virtual std::uint64_t bytesAvailable() = 0;
};

// How many more QSOs fit in `available` bytes at `perQso` bytes each (0 when perQso is not positive).
std::uint64_t qsosThatFit(std::uint64_t available, double perQso);

// Draws the gauge's line into the open window: "<bytes> bytes available for <n> more QSOs", the
// number of QSOs in yellow; a line too long for the window goes on in the next row at a blank.
void drawMemoryGauge(TextScreen& screen, std::uint64_t available, std::uint64_t qsos);

// The "Memory Left" window: opens, draws, waits for a key, closes. From edit mode reverse video is on
// again afterwards.
// perQso: the bytes one more QSO takes.
void showMemoryGauge(Wait& wait, FreeMemory& memory,
                     double perQso, bool editMode);

}  // namespace tarn
