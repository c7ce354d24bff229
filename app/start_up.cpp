#include "app/start_up.h"

#include "app/command_line.h"
#include "app/install_context.h"
#include "settings/program_settings.h"

bool StartUp() {
  ParseCommandLine();
  GetProgramDir(&Context().programDir);
  if (Context().programDir.empty()) return false;
  return ReadProgramSettings();
}
