/*
 * Decides where a file's bytes from before a run may be written, and walks to that folder.
 * GetPlaceOf judges by the journal, the run folder and the path's folder as it is now;
 * ReachGetTarget asks it first, then walks with the caller's walk and builds the path to write by.
 * HoldsOwnFolder looks at the folders a walk holds, so it has to come after that walk.
 */
#include "restore/get_place.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "fileio/file_ops.h"
#include "fileio/path_rules.h"
#include "fileio/staging.h"
#include "journal/run_folders.h"
#include "journal/run_place.h"
#include "restore/pre_run_copies.h"
#include "journal/run_store.h"

GetPlace GetPlaceOf(const std::string& runDir, const JournalContents& contents, const std::string& path) {
  return GetPlaceOf(runDir, contents, PreRunCopies(contents.entries), path);
}

GetPlace GetPlaceOf(const std::string& runDir, const JournalContents& contents, const PreRunCopies& copies,
                    const std::string& path) {
  if (!contents.foldersProblem.empty() || !InRunFolders(path, contents.folders)) return GetPlace::kNone;
  PreRunState before;
  std::string copyName;
  // A copy named in the journal is not enough: it must also be there as a file in the run folder
  // now.
  if (!copies.Find(path, &before, &copyName) || Probe(runDir + copyName) != Presence::kFile)
    return GetPlace::kNone;
  const std::string programDir = ProgramDirOfRunFolder(runDir);
  const RunFolderSet folders(contents.folders, programDir);
  FolderWalk walk;
  FileError error;
  // A walk that fails only narrows the answer to kNamedFile, and its error goes no further.
  const bool beside = folders.ReachFolder(FolderOfChange(path), &walk, &error) == Reach::kReached &&
                      !HoldsOwnFolder(walk, programDir);
  return beside ? GetPlace::kBeside : GetPlace::kNamedFile;
}

bool HoldsOwnFolder(const FolderWalk& walk, const std::string& programDir) {
  const std::vector<FolderIdentity> own = IdentitiesOf(OwnFoldersOf(programDir));
  // Each held folder is compared, not just the last, so a target deeper inside one of the
  // program's own folders is found too.
  for (const HeldFolder& folder : walk.held()) {
    const std::optional<FolderIdentity> identity = folder.identity();
    if (identity && std::find(own.begin(), own.end(), *identity) != own.end()) return true;
  }
  return false;
}

TargetReach ReachNamedTarget(const std::string& to, const std::string& programDir, FolderWalk* walk,
                             FileError* error) {
  const std::string root = PathRoot(to);
  // A path such as `C:\data\` names no file, so it is refused before the walk starts.
  if (root.empty() || NamePart(to).empty()) return TargetReach::kRefused;
  switch (walk->Walk(root, NamesBelow(root, FolderPart(to)), error)) {
    case WalkEnd::kReached: break;
    case WalkEnd::kIsLink: return TargetReach::kIsLink;
    case WalkEnd::kMissing:
    case WalkEnd::kNotAFolder: return TargetReach::kMissing;
    case WalkEnd::kFailed: return TargetReach::kFailed;
  }
  return HoldsOwnFolder(*walk, programDir) ? TargetReach::kRefused : TargetReach::kReached;
}

GetTarget ReachGetTarget(const std::string& runDir, const JournalContents& contents, const std::string& path,
                         const std::string& to, bool named, FolderWalk* walk, std::string* at, FileError* error) {
  const GetPlace place = GetPlaceOf(runDir, contents, path);
  if (place == GetPlace::kNone) return GetTarget::kNone;
  if (!named) {
    // Beside the path: in its folder, as the run had it.
    if (place != GetPlace::kBeside || PathKey(FolderPart(to)) != PathKey(FolderOfChange(path)))
      return GetTarget::kNamedOnly;
    const RunFolderSet folders(contents.folders, ProgramDirOfRunFolder(runDir));
    // The walk GetPlaceOf made was local to it, so the folder is reached again in the caller's
    // `walk`; if it can no longer be reached, only a named file will do.
    if (folders.ReachFolder(FolderOfChange(path), walk, error) != Reach::kReached) return GetTarget::kNamedOnly;
    *at = walk->reached().path() + NamePart(to);
    return GetTarget::kReached;
  }
  switch (ReachNamedTarget(to, ProgramDirOfRunFolder(runDir), walk, error)) {
    // The path is joined from the folder actually reached, and `at` is set only when the result is
    // kReached.
    case TargetReach::kReached: *at = walk->reached().path() + NamePart(to); return GetTarget::kReached;
    case TargetReach::kIsLink:
    case TargetReach::kRefused: return GetTarget::kRefused;
    case TargetReach::kMissing:
    case TargetReach::kFailed: break;
  }
  return GetTarget::kFailed;
}
