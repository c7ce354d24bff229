#include "settings/program_settings.h"

void ReadProgramSettings() {}
