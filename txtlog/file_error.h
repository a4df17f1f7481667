// The converter's failed file operations: RuntimeError with the error number and where it happened.
#pragma once

#include <cerrno>
#include <string>

#include "device/runtime_error.h"

namespace tarn {

// Throws RuntimeError{errno (EIO when errno is 0), where}; call it right after the failed call.
[[noreturn]] inline void throwFileError(const std::string& where) {
  throw RuntimeError{errno != 0 ? errno : EIO, where};
}

}  // namespace tarn
