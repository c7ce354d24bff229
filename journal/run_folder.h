// The names of the run folders ("000042-20261217-091402"): a sequence
// number that only grows, then the local date and time the run started. The
// number alone orders the runs: the clock may be set back between two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fileio/clock.h"

// The folder that holds the run folders, in the program folder.
constexpr const char* kRunFoldersName = "kelmdbconv.runs";
// How many run folders are kept.
constexpr std::size_t kRunFoldersKept = 5;

struct RunFolderId {
  std::uint32_t sequence = 0;
  LocalTime started;  // to the second
};

// At least six digits of the sequence number, '-', YYYYMMDD, '-', HHMMSS.
std::string RunFolderName(std::uint32_t sequence, const LocalTime& started);
// False for any name RunFolderName does not make.
bool ParseRunFolderName(const std::string& name, RunFolderId* id);

// A name made as RunFolderName makes one but with a number that leaves no
// room for a next run (the highest, 4294967295) or does not fit at all
// (more): NextSequence passes it over, and the run names it in its log.
bool RunFolderNumberDoesNotFit(const std::string& name);

// The number for the next run: one more than the highest among the names
// that are run folders; 1 when there are none.
std::uint32_t NextSequence(const std::vector<std::string>& names);

// The run folders among `names` beyond the `keep` with the highest numbers,
// highest first. Names that are not run folders are never given.
std::vector<std::string> FoldersToRetire(const std::vector<std::string>& names, std::size_t keep = kRunFoldersKept);
