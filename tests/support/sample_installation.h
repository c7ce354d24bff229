// Sample installations that exercise every step of a run: a settings file
// with empty and set values, staged shape databases (a merge, an identical
// file, a first install of a read-only shipped file with the legacy
// migration, or the reference-database case), both libraries, whole
// databases, wood databases, list files with a file that matches no pattern,
// and region default files.
//
// Set values in the settings file are relative ("libs", "lists\LC"), so that
// the same sample works wherever it lies, on both builds, when the program
// runs with its own folder as the current folder, as the installer starts it.
#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

enum class SampleScenario {
  kFirstInstall,  // region 0, keep mode; the legacy database is migrated
  kOldUserCopy,   // region 3, reset mode; the user's old aiscdb32.fil meets the reference
};

struct SampleArguments {
  int region;
  int reset;
};

// Every scenario, and its name on command lines.
const std::vector<SampleScenario>& AllSampleScenarios();
const char* ScenarioName(SampleScenario scenario);
bool ScenarioFromName(const std::string& name, SampleScenario* scenario);

// Lays out the sample in `programDir` (an existing, empty folder, ending in
// a separator) and gives the command-line arguments the installer would
// pass.
SampleArguments LaySampleInstallation(const std::string& programDir, SampleScenario scenario);
// The same after removing whatever is at `programDir` and making the folder.
SampleArguments LayFreshSampleInstallation(const std::string& programDir, SampleScenario scenario);

// Runs the whole utility in this process as the installer starts it,
// through the program's own entry: the command line's two numbers, the
// program folder as the current folder.
void RunLikeTheInstaller(const std::string& programDir, SampleArguments args);

// Checks, with test assertions, what a run over the sample must leave.
void ExpectSampleResult(const std::string& programDir, SampleScenario scenario);

// A sample laid out in a scratch folder of its own, in the program folder
// `folder` below it, and the arguments the installer would pass.
class SampleInstallation {
 public:
  explicit SampleInstallation(SampleScenario scenario, const std::string& folder = "KELM 2D/");
  SampleInstallation(const SampleInstallation&) = delete;
  SampleInstallation& operator=(const SampleInstallation&) = delete;

  // The program folder, ending in '/'.
  const std::string& programDir() const { return programDir_; }
  const SampleArguments& args() const { return args_; }
  // Lays the sample out afresh, as the installer leaves it.
  void LayAgain();
  // RunLikeTheInstaller over it.
  void Run() const;
  // ExpectSampleResult for it.
  void ExpectResult() const;

 private:
  TempDir dir_;
  SampleScenario scenario_;
  std::string programDir_;
  SampleArguments args_;
};

// The user's records before the run: for every user database and library,
// its path (relative to the program folder) and the names of its records.
struct UserFile {
  std::string path;
  enum Kind { kShapeDatabase, kMovingLoads, kSpectra } kind;
  std::string backupPath;  // where a replaced copy is saved
};
const std::vector<UserFile>& SampleUserFiles(SampleScenario scenario);
