// For tests that look at the screen at every step of the one wait (screen/wait.h): the wait's only
// source runs `f` at every step, wherever the wait is.
#pragma once

#include <functional>
#include <utility>

#include "screen/wait.h"

namespace tarn {

inline void onEveryStep(Wait& wait, std::function<void()> f) {
  wait.sources = {{"test", kEveryWait, {}, {}, {}, [f = std::move(f)](WaitStep&) { f(); }}};
}

}  // namespace tarn
