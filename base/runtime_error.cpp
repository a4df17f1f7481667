#include "base/runtime_error.h"

namespace tarn {

std::string runtimeErrorText(const RuntimeError& error) {
  return "Runtime error " + std::to_string(error.code) + " at " + error.where;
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
