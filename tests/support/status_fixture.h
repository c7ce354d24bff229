// Shared by the tests of kelmdbrestore's status, list and show: the tool
// run over a program folder, and a run left as a killed run leaves it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SampleInstallation;

struct ToolSaid {
  int code = -1;
  std::vector<std::string> lines;
  std::string text() const;  // the lines, each ending in '\n'
};

// Runs kelmdbrestore with `args` (after the program's name) over the
// program folder `programDir` (with its separator).
ToolSaid RunTool(const std::string& programDir, std::vector<std::string> args);

// Leaves what a run numbered `sequence`, killed after it made its run folder,
// leaves: the marker of a run at work, and the run folder whose copy of its
// log block has only its first line.
void LeaveAKilledRun(const std::string& programDir, std::uint32_t runNumber);

// Makes the sample's gen_db32.fil a folder, so that its shipped file waits.
void MakeAFileWait(const std::string& programDir);

// A run that leaves a file waiting (incomplete), then a run stopped by the
// lock another program holds: the installation is still as the first left it.
void LockedOutOverAnIncompleteRun(const SampleInstallation& sample, const std::string& programDir);
