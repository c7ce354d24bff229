// The names of the run folders ("000042-20261217-091402"): a run
// number that only grows, then the local date and time the run started. The
// number alone orders the runs: the clock may be set back between two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fileio/clock.h"
#include "fileio/staging.h"

// The folder that holds the run folders, in the program folder, is
// kRunFoldersName (fileio/staging.h: the program's own folders).
// How many run folders are kept.
constexpr std::size_t kRunFoldersKept = 5;
// The last number a run may take (2^31 - 1, so that every run number is a
// signed 32-bit number too). No installation runs its update that often: a
// folder numbered above it was not made by a run, and numbering after it
// would leave no room for the runs to come.
constexpr std::uint32_t kLastRunNumber = 2147483647;

struct RunFolderId {
  std::uint32_t runNumber = 0;
  LocalTime started;  // to the second
};

// At least six digits of the runNumber number, '-', YYYYMMDD, '-', HHMMSS.
std::string RunFolderName(std::uint32_t runNumber, const LocalTime& started);
// False for any name RunFolderName does not make.
bool ParseRunFolderName(const std::string& name, RunFolderId* id);

// Whether `name` is a run folder's whose number fits: a name
// ParseRunFolderName reads, numbered kLastRunNumber at most. Only these are
// run folders to numbering, retention and the tools.
bool IsRunFolderName(const std::string& name);

// A name made as RunFolderName makes one but with a number above
// kLastRunNumber, however many digits it has: it leaves no room. Numbering,
// retention and the tools pass it over, and the run names it in its log.
bool RunFolderNumberDoesNotFit(const std::string& name);

// The number for the next run: one more than the highest number that fits
// among the names; 1 when there are none. kLastRunNumber + 1 when a folder
// holds the last number: no run may take it (it would not fit, and the run
// after would take it again), so no number is left.
std::uint32_t NextSequence(const std::vector<std::string>& names);

// The run folders among `names` beyond the `keep` with the highest numbers,
// highest first. Names that are not run folders, or whose number does not
// fit, are never given.
std::vector<std::string> FoldersToRetire(const std::vector<std::string>& names, std::size_t keep = kRunFoldersKept);

// Gathers, a name at a time, the `limit` run folders with the highest
// numbers (names as IsRunFolderName takes them; others are passed over),
// and counts them all: the memory it holds stays bounded however many
// names a folder has.
class NewestRunFolders {
 public:
  explicit NewestRunFolders(std::size_t limit) : limit_(limit) {}
  void Add(const std::string& name);
  // The gathered names, highest number first.
  std::vector<std::string> Names() const;
  // How many run folders were given in all.
  std::size_t found() const { return found_; }

 private:
  std::size_t limit_;
  std::size_t found_ = 0;
  // A heap whose front is the oldest gathered; `limit_` of them at most.
  std::vector<std::pair<std::uint32_t, std::string>> heap_;
};
