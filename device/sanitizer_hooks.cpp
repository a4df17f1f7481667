// Linked into every program of the AddressSanitizer build (CMakeLists.txt): what the leak checker is
// told about the host libraries' blocks that are never freed.
//
// ncurses keeps one pre-screen block per process for good (freed only by its debug builds), and Hamlib
// 4.5's rig_open two small blocks it never frees (the rig, device/hamlib_rig): only blocks allocated
// inside those libraries are let through; every other leak is still reported.
//
// The sound system unloads libraries it loaded itself (ALSA its PulseAudio plugin when a stream
// closes) while blocks they keep are still held from their own data: unmapped, those blocks look
// leaked and cannot even be named ("<unknown module>"). In this build a library once loaded stays
// loaded to the end of the process, so the checker sees them held.
#include <dlfcn.h>

extern "C" const char* __lsan_default_suppressions() {
  return "leak:new_prescr\n"
         "leak:libhamlib.so\n";
}

extern "C" int dlclose(void* /*handle*/) { return 0; }
