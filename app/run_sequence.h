// The fixed sequence of the eight install steps.
#pragma once

#include <string>

// Runs the eight steps in their order, each to its end; their results are
// not looked at.
void RunInstallSteps();

// Start-up before the window: the command line, the program directory and
// the settings file, in that order.
void StartUp();

// Fills `dir` with the running program's folder and a trailing separator.
// Provided by the platform.
void GetProgramDir(std::string* dir);
