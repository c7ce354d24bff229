// The one transaction by which a shipped file, or new content built from
// it, takes the place of a user's file:
//
//   - no replacement without its backup: a user's file that is there is
//     copied to its backup (both made normal first) before anything takes
//     its place, and stays as it is when that copy fails;
//   - new content is built complete beside the user's file and renamed into
//     place, so no user's file is ever seen half written;
//   - the staged file is removed once it is dealt with (installed, merged,
//     or found not needed), and stays for the next run when it is not.
//
// Each part adds what it did to the outcomes: backed up, installed,
// replaced, merged, kept, removed, or skipped and why.
#pragma once

#include <functional>
#include <string>

#include "fileservices/file_ops.h"
#include "fileservices/file_stream.h"
#include "fileservices/outcome.h"

// The three paths of one install.
struct InstallPaths {
  std::string staged;  // the shipped file; "" when the content comes from elsewhere
  std::string target;  // the user's file
  std::string backup;  // where the user's file is copied before it is replaced
};

// The backup names: the path with its last three characters replaced by
// "BAK" (merged databases and libraries, the migration); with its last four
// replaced by ".bak" (list files) or by "_Backup.fil" (an old "aiscdb32.fil"
// merged with the reference database). A database installed whole takes
// its folder, name and ".BAK", which the caller builds.
std::string BakPath(const std::string& path);
std::string ListBackupPath(const std::string& target);
std::string ReferenceBackupPath(const std::string& target);

class GuardedInstall {
 public:
  GuardedInstall(InstallPaths paths, Outcomes& out);

  const InstallPaths& paths() const { return paths_; }

  // True when every path fits the product's limit; else records the skip.
  bool PathsFit();

  // Takes the backup under another name than the one it was made with (the
  // name may depend on what the files hold); then as PathsFit.
  bool BackUpTo(const std::string& backup);

  // What is at the user's file: probed once, on the first call.
  Presence Target();
  // Records that the user's file is there but cannot be read (or is a
  // folder): nothing may take its place without a backup.
  void SkipUnreadableTarget();

  // The start of every merge. Both files are made normal; then: no staged
  // file, nothing; no user's file, the staged file installed as it is; a
  // user's file that cannot be read (or a folder), nothing, since nothing
  // may take its place without a backup; identical files, the staged file
  // removed. True when both are there and differ: the caller merges.
  bool MergeNeeded();

  // The staged file as it is takes the user's place (after the backup of a
  // user's file that is there); then the staged file is removed. False when
  // nothing was installed; the staged file then stays.
  bool InstallStaged();

  // Writes the user's file's new content with `build`, into a file beside
  // it, then puts it in the user's place (after the backup of a user's file
  // that is there) and removes the staged file, if any: the outcome is
  // merged, with the counts and names of `build`'s report. When `build`
  // fails (a malformed or unreadable file, a failed write: its report's
  // trouble), or anything after it, the half-built file goes and the user's
  // file and the staged file stay as they were. False then.
  using Builder = std::function<bool(ReplacementFile& out, BuildReport& report)>;
  bool BuildAndCommit(const Builder& build);

  // The shipped file is not needed: the user's file is kept, the staged
  // file removed.
  void Keep(Reason why);

  // Nothing is done: the user's file is as it was, and so is the staged file
  // (which the clean-up step keeps for the next run when `trouble` is a
  // failed operation rather than a malformed file).
  void Skip(const Trouble& trouble);

  // Removes the staged file, recording it.
  void RemoveStaged();

 private:
  bool TakeBackup();
  bool CommitBuilt(BuildReport report);
  void Record(FileOutcome outcome) { out_.push_back(std::move(outcome)); }

  InstallPaths paths_;
  Outcomes& out_;
  bool probed_ = false;
  Presence target_ = Presence::kMissing;
  FileError targetError_;
  ReplacementFile built_;
};

// True when a file the install reads from (the staged file, the legacy
// database) is there and can be read. A missing one gives false and no
// outcome (there is nothing to install); one that is there but cannot be
// read is recorded as a skip of the install.
bool SourceReadable(GuardedInstall& install, const std::string& path);

// True when a skip came from an operation that failed (a lock, a copy, a
// backup), not from a malformed or missing file: a later run may succeed.
bool FailedOnAnOperation(const FileOutcome& outcome);

// True when a skipped outcome leaves its staged file (`other`) for the next
// run: the install failed on an operation.
bool LeftForNextRun(const FileOutcome& outcome);
