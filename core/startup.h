// Start-up of the logger: the log name, the log files, loading, the title box.
#pragma once

#include <span>
#include <string>

#include "core/tarn.h"

namespace tarn {

// The log-name prompt: the name typed ("LOG" when empty), or empty when cancelled with ESC.
std::string askLogName(Tarn& t, bool& cancelled);
// The title box; stays until a key is pressed.
void showTitleBox(Tarn& t);

// Everything from reading the configuration (done by the caller) to the first key wait: log name,
// log files, loading, the screen, the title box. Returns false when the log-name prompt was
// cancelled (exit code 0). args are the command-line arguments without the program name.
bool startLogging(Tarn& t, std::span<const std::string> args);

}  // namespace tarn
