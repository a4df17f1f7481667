#include "base/runtime_error.h"

#include <system_error>

namespace tarn {

std::string runtimeErrorText(const RuntimeError& error) {
  // The system's words for the error number, so the operator sees why ("read-only file system"); the
  // first letter in lower case unless an abbreviation begins them.
  std::string reason = std::error_code(error.code, std::generic_category()).message();
  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  if (reason.size() > 1 && upper(reason[0]) && !upper(reason[1])) reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  return "Runtime error " + std::to_string(error.code) + " at " + error.where + " (" + reason + ")";
}

void throwRuntimeError(const std::string& where) {
  const int code = errno;
  throwRuntimeError(code != 0 ? code : EIO, where);
}

void throwRuntimeError(int code, const std::string& where) { throw RuntimeError{code, where}; }

int runtimeExitCode(const RuntimeError& error) {
  return error.code >= 1 && error.code <= 255 ? error.code : 255;
}

}  // namespace tarn
