// Start-up: what fills the context before the steps run.
#pragma once

#include <string>

// The command line, the program directory and the settings file, in that
// order.
void StartUp();

// Fills `dir` with the running program's folder and a trailing separator.
// Provided by the platform.
void GetProgramDir(std::string* dir);
