// The fixed sequence of the eight install steps.
#pragma once

// Runs the eight steps in their order, each to its end; their results are
// not looked at.
void RunInstallSteps();
