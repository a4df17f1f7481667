// The one path for failures nobody names: a failed file operation or exhausted memory throws a
// RuntimeError; app/main catches it, turns the key lines off, restores the terminal, prints
// "Runtime error N at WHERE" and ends with exit code N. N is the host's error number (errno), so
// exhausted memory is ENOMEM (12).
#pragma once

#include <cerrno>
#include <string>

namespace tarn {

struct RuntimeError {
  int code = 0;        // the error number, also the exit code (1..255)
  std::string where;   // the operation and the file, e.g. "write tarn.bin"
};

// "Runtime error N at WHERE".
std::string runtimeErrorText(const RuntimeError& error);

// Throws RuntimeError{errno (or EIO when errno is 0), where}; call it right after the failed call.
[[noreturn]] void throwRuntimeError(const std::string& where);
[[noreturn]] void throwRuntimeError(int code, const std::string& where);

// The exit code for an error number: itself when 1..255, else 255.
int runtimeExitCode(const RuntimeError& error);

}  // namespace tarn
