// The line a journal records the place of its run in, before its first
// entry (run_place.h), and the identity fields a folder line shares with it:
// its writer beside its parser.
//   made_in folder="C:\\KELM 2D\\" volume=2914302042 index=281474976710725 crc=...
#pragma once

#include <optional>
#include <string>

#include "fileio/folder_identity.h"
#include "fileio/log_value.h"

struct RunPlace {
  std::string folder;  // the program folder, with its separator, as the run had it
  std::optional<FolderIdentity> identity;
};

class JournalFieldReader;

// A folder's identity as a journal line gives it (" volume=... index=...",
// nothing when none), and its reading: none when the next field is not
// "volume"; false when the fields do not read.
void PutIdentityFields(std::string* line, const std::optional<FolderIdentity>& identity);
bool TakeIdentityFields(JournalFieldReader* reader, std::optional<FolderIdentity>* identity);

// The journal line's type word, and the line (sealed, with its CR LF).
constexpr const char* kRunPlaceLineType = "made_in";
std::string RunPlaceLine(const RunPlace& place);
// Reads the fields of a "made_in" line. False when they do not read.
bool ParseRunPlaceFields(const LogFields& fields, RunPlace* place);
// The place a journal's bytes record, read from the lines before its first
// entry; none when there is no such line (a journal written before runs
// recorded their place, or one whose first line was torn).
std::optional<RunPlace> FindRunPlace(const std::string& journalBytes);

// FindRunPlace over a journal's lines as they come (each without its line
// feed, and whether it had one).
class RunPlaceFinder {
 public:
  void Add(const std::string& line, bool ended);
  const std::optional<RunPlace>& place() const { return place_; }

 private:
  std::optional<RunPlace> place_;
  bool done_ = false;  // the place is found, or no later line may give it
};
