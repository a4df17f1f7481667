// What ends the main thread's wait for a key besides the keys: file descriptors that become readable
// (the keyer thread's notices, the serial line, the rig). The device that reads the keys owns the one
// wait on the host (device/terminal_input: poll on the terminal and every watched descriptor); the
// wait object (screen/wait.h) watches each of its sources' descriptors here, and the source's drain
// is called on the main thread, inside that wait, when it is readable. The wait then ends, so the
// next step serves the source at once.
//
// Moments that are due (a clock's next second) are not descriptors: they are the sources' due times
// (screen/wait.h), which bound the same wait.
#pragma once

#include <functional>

namespace tarn {

class WakeSources {
 public:
  virtual ~WakeSources() = default;
  // Watches fd for input. onReadable must take what made fd readable (or the wait ends again at
  // once); it may watch or unwatch. Returns the id that unwatch takes.
  virtual int watch(int fd, std::function<void()> onReadable) = 0;
  virtual void unwatch(int id) = 0;
};

}  // namespace tarn
