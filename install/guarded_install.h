// The one transaction by which a shipped file, or new content built from
// it, takes the place of a user's file. It decides what becomes of the
// shipped file, once, and gives that fate back:
//
//   - no replacement without its backup: a user's file that is there is
//     copied to its backup (both made normal first) before anything takes
//     its place, and stays as it is when that copy fails;
//   - new content is built complete beside the user's file and renamed into
//     place, so no user's file is ever seen half written;
//   - a shipped file that was installed, merged or found not needed is
//     removed; one that is malformed itself goes too (the clean-up of the
//     staging folder removes it);
//   - a shipped file that could not be installed for a cause on the user's
//     side waits, staged, for the next run. The causes: the user's file is a
//     folder, cannot be read or is malformed; its folder is missing or cannot
//     be made; a path is longer than the product handles; the backup cannot
//     be taken; the copy or the rename fails; a lock on the user's file or
//     on the shipped file.
//
// Each install changes the user's files through `files` and the staged
// ones through `staging`, and nothing else. A user's file that would lie in
// a staging folder or the runs folder (staging.h's Reserves) is no user's:
// nothing there changes, and the shipped file waits (reserved_folder).
//
// Each install adds what it did to the report's outcomes (backed up,
// installed, replaced, merged, kept, removed, waits and why) and the fate to
// its fates. A user's file whose read-only flag the install cleared says so.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fileio/file_ops.h"
#include "fileio/file_stream.h"
#include "fileio/staging.h"
#include "record/outcome.h"
#include "journal/user_files.h"
#include "journal/backup_names.h"

// The three paths of one install.
struct InstallPaths {
  std::string staged;  // the shipped file
  std::string target;  // the user's file
  std::string backup;  // where the user's file is copied before it is replaced
};

// The backup names are in journal/backup_names.h.

// Writes the user's file's new content into `out`, checking what it reads.
// False, with `report.trouble` saying which file is malformed or could not
// be read, or that a write failed, when it cannot.
using Builder = std::function<bool(ReplacementFile& out, BuildReport& report)>;

// How a merge goes on once both files are there and differ: the caller's
// plan, made after it has read and checked them.
//
// The backup's copy of the user's file is made first, beside the backup,
// and put in place only once the merged content is complete; `watchUser`
// sees the user's bytes on that one read, before `build` runs (so that a
// merge can count the records it carries over and write the final count
// first, with no second read of what it wrote).
struct MergePlan {
  enum class How { kBuild, kInstallAsIs, kStop };
  How how = How::kBuild;
  Builder build;                          // kBuild: the merged content
  CopyWatcher watchUser;                  // kBuild: sees the user's file as the backup reads it
  std::string backup;                     // not empty: the backup's name instead of the paths' own
  std::vector<std::string> shippedFiles;  // other shipped files the plan reads (a reference database)
  Trouble trouble;                        // kStop: the file that is malformed or cannot be read
};
using Planner = std::function<MergePlan()>;

// Merge with a builder. The user's file is made normal whether or not a
// shipped file is there. No shipped file: nothing. No user's file: the
// shipped file installed as it is. Identical files: not needed. Otherwise
// `plan` says how: build the merged content, install the shipped file as it
// is, or stop on a malformed or unreadable file.
StagedFate MergeStaged(UserFiles& files, const Staging& staging, const InstallPaths& paths, const Planner& plan,
                       InstallReport& report);

// Install if newer and different: no user's file, the shipped file installed;
// a shipped file that is not strictly newer, or identical, not needed;
// otherwise the user's file backed up and replaced. The user's file is made
// normal before the decision when `makeTargetNormalFirst`, else only before
// it is replaced.
StagedFate InstallIfNewer(UserFiles& files, const Staging& staging, const InstallPaths& paths, bool makeTargetNormalFirst,
                          InstallReport& report);

// Install where none is: `shipped` (which is not staged, and stays) copied to
// `target` unless a file is there already, which is the user's own and is
// kept. A copy that fails, or a path too long, waits and says why: the
// next run tries again. Both are made normal first. The fate, marked
// `unstaged`, goes to the report's fates as well.
StagedFate InstallWhereNone(UserFiles& files, const std::string& shipped, const std::string& target,
                            InstallReport& report);

// InstallWhereNone, or with kReplace over a file that is there (a reset of
// the region's default files, where the user's were removed first and one
// whose removal failed is replaced): no backup is taken, the journal's
// pre-run copy keeps it.
StagedFate InstallUnstaged(UserFiles& files, const std::string& shipped, const std::string& target, CopyMode mode,
                           InstallReport& report);

// The file `target` rebuilt from its own content and `source`'s, by `build`,
// after its backup: the migration of a legacy database into a shipped file
// that is to become the user's file `shownAs`, which its lines name. The
// fate says how it went: kMerged (a merged outcome naming `source` as where
// the records came from); kGoes when a malformed file stopped it (skipped
// and why); kWaits when an operation failed: a read, the backup, a write,
// the rename (skipped and why). Its outcomes go to `out`.
StagedFate RebuildWithBackup(UserFiles& files, const Staging& staging, const std::string& target, const std::string& backup,
                             const std::string& source, const std::string& shownAs, const Builder& build,
                             Outcomes& out);

// A shipped file held back by its caller for a cause the install itself
// cannot see (the legacy migration it waits for): it waits, and says why
// in `note`.
StagedFate HoldBack(const InstallPaths& paths, Reason cause, const FileError& error, const std::string& note,
                    InstallReport& report);

// True when a cause is an operation that failed, which a later run may not
// meet, rather than a malformed file.
bool IsFailedOperation(Reason cause);
