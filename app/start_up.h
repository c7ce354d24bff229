// Start-up: what fills the context before the steps run.
#pragma once

#include <string>

// The command line, the program directory and the settings file, in that
// order. False when the steps must not run: the program's folder is unknown
// (they would work on whatever folder the program was started in), or the
// settings file is there but cannot be read (they would install into the
// default folders instead of the user's).
bool StartUp();

// Fills `dir` with the running program's folder and a trailing separator.
// Provided by the platform.
void GetProgramDir(std::string* dir);
