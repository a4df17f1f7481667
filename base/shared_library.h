// A host library loaded the first time a setting needs it, not when the program starts: a run that
// plays no sound and reads no rig does not load the sound and rig libraries, nor the two dozen they
// pull in (loading them all costs more CPU than the rest of the start-up). The library stays loaded
// to the end of the process (threads may still be inside it), so a table of its functions, filled
// once, is valid for the whole run.
//
// Header-only: the one helper of base/ that touches the host (dlopen), shared by the device modules
// and the voice messages.
#pragma once

#include <dlfcn.h>

#include <string>

namespace tarn {

class SharedLibrary {
 public:
  // Loads the library `soname` ("libportaudio.so.2"); error() says why when it cannot be loaded.
  explicit SharedLibrary(const char* soname) : name_(soname) {
    handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
      const char* why = dlerror();
      error_ = why != nullptr ? why : std::string(soname) + ": cannot be loaded";
    }
  }
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Sets fn to the library's function `symbol`; a missing one makes error() say so.
  template <typename Fn>
  void find(Fn*& fn, const char* symbol) {
    fn = nullptr;
    if (handle_ == nullptr) return;
    fn = reinterpret_cast<Fn*>(dlsym(handle_, symbol));
    if (fn == nullptr && error_.empty()) error_ = name_ + " has no " + symbol;
  }
  // Empty while the library and every function looked for were found.
  const std::string& error() const { return error_; }

 private:
  std::string name_;
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace tarn
