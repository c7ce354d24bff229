// What is true of the installation when status is asked, beside the last
// run's result: the machine, the shipped files still staged (read from the
// staging folders now) with the reason the last run that dealt with each
// gave, the operations the status's run failed, a settings file the newest
// run could not read, and each shape database and library of the run's
// folders as it reads now. Read only: nothing is written, no lock taken.
//
// The run's folders are those its block's `uses` lines name (the settings
// are not read here: the run resolved them, and its log says what it used).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "record/log_reading.h"
#include "restoretool/run_history.h"
#include "restoretool/run_status.h"

// A file in a staging folder now.
struct StagedFileNow {
  std::string shipped;     // its path
  std::uint32_t runNumber = 0;  // the last run whose block names it; 0 when none does
  // That run's line about it (waits, skipped, left, installed ...); an
  // empty event when no run names it (an update staged since).
  LogRecord said;
  // The run made it wait (a waits line, or a skipped one that failed).
  bool waits() const;
};

// A shape database or library as it reads now.
struct DatabaseNow {
  std::string path;
  std::string format;  // "shape_database", "moving_load_library", "spectra_library"
  bool readable = false;
  std::int32_t records = 0;       // the counted records, when readable
  std::optional<double> version;  // a shape database's, by the version rule
  std::string reason;             // when not: "unreadable", "malformed" ...
  std::string check;              // a malformed file's damage
  std::optional<std::int64_t> error;
  std::string errorText;
};

struct InstallationHealth {
  std::string host;  // "" when the system does not tell it
  std::vector<StagedFileNow> staged;
  std::vector<LogRecord> failed;               // the status's run's skipped lines with an error
  std::optional<LogRecord> settingsUnreadable;  // the newest run's `stopped reason=unreadable` line
  std::vector<DatabaseNow> databases;
};

InstallationHealth ReadInstallationHealth(const RunHistory& history, const RunStatus& status);

// The state follows the worst of what is true now: a run that says done,
// while a shipped file a run made wait is still staged or a
// database of its folders does not read, leaves the installation
// incomplete, and the note says why.
void TakeTheWorst(const InstallationHealth& health, RunStatus* status);
