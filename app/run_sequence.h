// The fixed sequence of the install steps.
#pragma once

#include "app/run_record.h"
#include "settings/install_context.h"

// One step of the run: its name and what it does. A step sees what the
// steps before it did (the clean-up keeps what they had to leave).
struct InstallStep {
  const char* name;
  Outcomes (*run)(const InstallContext& run, const RunRecord& before);
};

// The steps in their order: the removal of a killed earlier run's temporary
// files, then the eight install steps.
extern const InstallStep kInstallSteps[9];

// Runs every step in its order, each to its end, and gives what each did.
RunRecord RunInstallSteps(const InstallContext& run);
