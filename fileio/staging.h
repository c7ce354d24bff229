// The staging folders' door: the folders the installer drops shipped files
// in, and the files it dropped. The steps remove and make normal a shipped
// file through it alone; each call checks that its path lies in one of the
// folders it was made with (by the one path key, path_rules.h) and refuses
// any other path (access denied), changing nothing. A user's file is never
// in a staging folder: it changes only through journal/user_files.h.
//
// The staging folders and the program's own folders (the runs folder) are
// never a user's folders, whatever a setting or the current folder says:
// Reserves tells an install that its user's file would lie in one, so that
// the shipped file waits rather than be taken for the user's own.
#pragma once

#include <string>
#include <vector>

#include "fileio/file_ops.h"
#include "fileio/file_stream.h"
#include "fileio/folder_identity.h"

// The staging folders' names in the program folder: the databases', the
// redesign lists' and the load-combination lists'.
constexpr const char* kDatabaseStaging = "temp_databases";
constexpr const char* kRedesignListStaging = "temp_rlists";
constexpr const char* kLoadCombinationListStaging = "temp_LClists";
constexpr const char* kStagingFolderNames[] = {kDatabaseStaging, kRedesignListStaging, kLoadCombinationListStaging};
// The folder that holds the run folders (journal/run_folder.h), in the
// program folder.
constexpr const char* kRunFoldersName = "kelmdbconv.runs";

// The program's own folders of `programDir` (with its separator): the
// staging folders, then the runs folder. None of them, nor a folder inside
// one, is ever a user's: no user's file is installed there and `get` writes
// nothing there.
std::vector<std::string> OwnFoldersOf(const std::string& programDir);
// The staging folders of `programDir`, the first of OwnFoldersOf.
std::vector<std::string> StagingFoldersOf(const std::string& programDir);
// The identities of `folders` as the system finds them now: a folder that
// is not there has none. They are taken at each use, for a folder removed
// since (the database staging folder is, once emptied) may have its number
// given to a folder made after it.
std::vector<FolderIdentity> IdentitiesOf(const std::vector<std::string>& folders);

class Staging {
 public:
  // `folders`: the staging folders, each with or without its separator;
  // `ownFolders`: the program's own folders that no user's file may be in
  // (OwnFoldersOf; the staging folders are, whether named there or not).
  explicit Staging(const std::vector<std::string>& folders, const std::vector<std::string>& ownFolders = {});

  // Whether `path` is one of the staging folders or lies in one.
  bool Holds(const std::string& path) const;

  // Whether a user's file at `path` would lie in a staging folder or one of
  // the program's own folders, or in a folder inside one: known by the full
  // path's spelling, and by the identity of each folder on its way, so that
  // a link to one of them, or another spelling of it, is known too.
  bool Reserves(const std::string& path) const;

  // Clears a shipped file's read-only, hidden and system flags.
  FileStatus MakeNormal(const std::string& path) const;
  // Removes a shipped file (made normal first when asked). A missing file
  // gives missing(), which callers take as done.
  FileStatus Remove(const std::string& path, bool makeNormalFirst = false) const;
  // Puts new content in place over a shipped file (see ReplacementFile); a
  // file that is no shipped file's is abandoned, refused.
  FileStatus Commit(ReplacementFile& file, const ReplacementFile::CommitOptions& options) const;
  // Removes a staging folder when it is empty; otherwise it stays.
  FileStatus RemoveFolderIfEmpty(const std::string& folder) const;

 private:
  std::vector<std::string> keys_;  // the folders' path keys
  std::vector<std::string> reserved_;      // the staging and own folders
  std::vector<std::string> reservedKeys_;  // their full paths' keys
  std::string home_;                       // the folder that holds them (the program folder)
};
