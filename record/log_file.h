// The program folder's log file, "kelmdbconv.log", and the run folder's
// copy of a run's block: where blocks go and how they are appended. Both
// programs write blocks there (kelmdbconv a run's, kelmdbrestore a
// restore's); what a block says is each program's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "journal/own_files.h"
#include "record/version.h"

constexpr const char* kRunLogName = "kelmdbconv.log";
constexpr const char* kOldRunLogName = "kelmdbconv.old.log";
// A log larger than this at the start of a run becomes the old log.
constexpr std::uint64_t kRunLogLimit = 1024 * 1024;
// A log holds at most that and one block: read back, it may hold no more.
static_assert(kProgramLogLimit >= kRunLogLimit + kRunLogCopyLimit, "a log read back holds one block more");
// The program's version, as its resources give it.
constexpr const char* kProgramVersion = KELM_VERSION_STRING;

// Appends the lines to the program folder's log, each ending in CR LF,
// after renaming a log over the limit to the old log; a log that does not
// end in a line feed (a run stopped while writing it) gets one first. Any
// failure ends the append silently: the log never gets in the run's way.
void AppendRunLog(const std::string& programDir, const std::vector<std::string>& lines);

// Writes the block, whole, as the run folder's own copy of it (`runFolder`
// with its separator), in place of the first line written there. False when
// it cannot.
bool WriteRunLogCopy(const std::string& runFolder, const std::vector<std::string>& lines);
