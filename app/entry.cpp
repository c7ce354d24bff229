#include "app/entry.h"

#include <optional>

#include "app/run_sequence.h"
#include "app/start_up.h"

int RunUtility(const std::vector<std::string>& args, const std::string& programDir, const RunFrame& frame) {
  const std::optional<InstallContext> run = StartUp(args, programDir);
  // A run that may change nothing needs no frame either.
  if (!run) return 0;
  frame([&] { RunInstallSteps(*run); });
  return 0;
}

void RunWithoutFrame(const std::function<void()>& steps) { steps(); }
