// Where a run was made: the program folder it worked on, as the run
// resolved it, and that folder's identity where the system gives one. The
// journal records it before its first entry, in a line of its own
// (run_place_line.h), so that a run folder that travelled with a copied,
// moved or renamed installation is known for what it is. A restore acts on the installation it is asked about, never
// on another one: the run folder belongs to the installation it was made in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "fileio/file_error.h"
#include "fileio/folder_identity.h"
#include "fileio/folder_walk.h"
#include "journal/journal.h"
#include "journal/run_place_line.h"

// The place of the program folder `programDir` now.
RunPlace PlaceOf(const std::string& programDir);

enum class PlaceMatch {
  kHere,        // made in this program folder
  kElsewhere,   // made in another one
  kUnrecorded,  // the journal does not say: taken as made here
};

// Decides whether a run recorded at `recorded` was made in the program
// folder `programDir`. The folders are the same when their paths are
// (PathKey) and, where both identities are known, so are these; or, under
// another name (a short name, a link, a share), when the recorded folder
// is still there and has this folder's identity. Without identities the
// paths alone decide.
PlaceMatch MatchPlace(const std::optional<RunPlace>& recorded, const std::string& programDir);

// Whether a run folder belongs to the program folder it lies in.
struct RunPlaceCheck {
  PlaceMatch match = PlaceMatch::kUnrecorded;
  std::string madeIn;  // the recorded program folder; "" when none is recorded
  std::string here;    // the program folder the run folder lies in, with its separator

  bool elsewhere() const { return match == PlaceMatch::kElsewhere; }
};

// The program folder the run folder `runDir` (with its separator) lies in:
// the folder that holds its runs folder, with its separator.
std::string ProgramDirOfRunFolder(const std::string& runDir);

// Checks the run folder `runDir` (with its separator) against the program
// folder it lies in, from its journal. kMissing: there is no journal
// (unrecorded); kFailed: it cannot be read (`error` says why).
JournalRead CheckRunPlace(const std::string& runDir, RunPlaceCheck* check, FileError* error = nullptr);
// Checks a journal already read (`recorded`, as FindRunPlace gives it).
RunPlaceCheck CheckRunPlace(const std::string& runDir, const std::optional<RunPlace>& recorded);

// Reads the journal of the run folder `runDir` once: its contents (as
// ReadJournalContents) and the check of its place (as CheckRunPlace).
JournalRead ReadRunFolderJournal(const std::string& runDir, JournalContents* contents, RunPlaceCheck* place,
                                 FileError* error);
