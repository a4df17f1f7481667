#include "core/logger_parts.h"

namespace tarn {

void runSteps(const std::vector<LifecycleStep>& steps) {
  for (const LifecycleStep& step : steps)
    if (step.run) step.run();
}

}  // namespace tarn
