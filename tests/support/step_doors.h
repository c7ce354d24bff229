// A step tried alone, outside a run: its changes to the user's files are
// made through a door that enters them nowhere, and its staged files are the
// run's staging folders'.
#pragma once

#include "fileio/staging.h"
#include "record/outcome.h"
#include "journal/user_files.h"
#include "settings/install_context.h"

using StepFunction = InstallReport (*)(const InstallContext& context, UserFiles& files, const Staging& staging);

// Runs `step` on `run` through such doors.
inline InstallReport Alone(StepFunction step, const InstallContext& context) {
  UserFiles files = UserFiles::Unjournaled();
  return step(context, files, StagingOf(context));
}

// The door to the user's files of a step tried alone.
inline UserFiles& UnjournaledFiles() {
  static UserFiles files = UserFiles::Unjournaled();
  return files;
}
