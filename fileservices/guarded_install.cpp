/*
 * Puts a shipped file, or content built from it, in the place of a user's file and records what
 * came of it. A merge starts with MergeNeeded, which settles the simple cases itself, and goes on
 * to BuildAndCommit when it gives true; InstallStaged takes the staged file whole. Both routes
 * decide on one cached probe of the target and pass through TakeBackup before an existing file is
 * replaced. Success or Keep removes the staged file, and LeftForNextRun tells from an outcome
 * whether a skip deserves another run.
 */
#include "fileservices/guarded_install.h"

#include <utility>

#include "fileservices/compare.h"
#include "fileservices/path_rules.h"

namespace {

// Another program holds the file (after the retries).
bool IsLock(const FileError& error) { return error.is(ErrorKind::kLocked); }

// Why a copy, write or rename failed.
Reason ReasonForError(const FileError& error) { return IsLock(error) ? Reason::kLocked : Reason::kCopyFailed; }

}  // namespace

// Three characters go and the dot stays: "beams.mdb" gives "beams.BAK". A path shorter than three
// characters gives just "BAK".
std::string BakPath(const std::string& path) {
  if (path.size() < 3) return "BAK";
  return path.substr(0, path.size() - 3) + "BAK";
}

// Four characters go, the dot with them: "beams.fil" gives "beams.bak". Under four characters the
// whole path is dropped and ".bak" is left.
std::string ListBackupPath(const std::string& target) {
  return target.substr(0, target.size() < 4 ? 0 : target.size() - 4) + ".bak";
}

std::string ReferenceBackupPath(const std::string& target) {
  return target.substr(0, target.size() < 4 ? 0 : target.size() - 4) + "_Backup.fil";
}

GuardedInstall::GuardedInstall(InstallPaths paths, Outcomes& out) : paths_(std::move(paths)), out_(out) {}

bool GuardedInstall::PathsFit() {
  // Only the first path that is too long is recorded, as `detail`; the outcome itself is filed
  // under the target.
  for (const std::string* path : {&paths_.staged, &paths_.target, &paths_.backup}) {
    if (PathFits(*path)) continue;
    FileOutcome skipped;
    skipped.path = paths_.target;
    skipped.other = paths_.staged;
    skipped.reason = Reason::kPathTooLong;
    skipped.detail = *path;
    Record(std::move(skipped));
    return false;
  }
  return true;
}

bool GuardedInstall::BackUpTo(const std::string& backup) {
  paths_.backup = backup;
  return PathsFit();
}

Presence GuardedInstall::Target() {
  // The answer is kept for the whole install, so a file that turns up after the first call still
  // counts as missing; the copy mode and commit options below keep such a file from being
  // replaced.
  if (!probed_) {
    target_ = Probe(paths_.target, &targetError_);
    probed_ = true;
  }
  return target_;
}

void GuardedInstall::SkipUnreadableTarget() {
  // A folder carries an empty error, so FailedOnAnOperation gives false for it; an unreadable file
  // carries the probe's error and can count for another run.
  if (Target() == Presence::kFolder) {
    Skip(Trouble{paths_.target, Reason::kUnreadable, "a folder", FileError{}});
  } else {
    Skip(Trouble{paths_.target, IsLock(targetError_) ? Reason::kLocked : Reason::kUnreadable, "", targetError_});
  }
}

bool GuardedInstall::TakeBackup() {
  // CopySafely refuses a read-only destination and copies the flag along, so both files are made
  // normal first; replacing the target afterwards needs it too.
  ClearReadOnly(paths_.target);
  ClearReadOnly(paths_.backup);
  const FileStatus copied = CopySafely(paths_.target, paths_.backup, CopyMode::kReplace);
  FileOutcome o;
  o.path = paths_.target;
  if (copied) {
    o.event = Event::kBackedUp;
    o.other = paths_.backup;
  } else {
    o.event = Event::kSkipped;
    o.other = paths_.staged;
    o.reason = IsLock(copied.error) ? Reason::kLocked : Reason::kNoBackup;
    o.detail = paths_.backup;
    o.error = copied.error;
  }
  Record(std::move(o));
  return copied.ok();
}

bool GuardedInstall::MergeNeeded() {
  ClearReadOnly(paths_.staged);
  ClearReadOnly(paths_.target);
  if (!SourceReadable(*this, paths_.staged)) return false;
  switch (Target()) {
    case Presence::kMissing:
      InstallStaged();
      return false;
    case Presence::kFolder:
    case Presence::kUnreadable:
      SkipUnreadableTarget();
      return false;
    case Presence::kFile:
      break;
  }
  // Any other result of the comparison, not just a difference found, goes on to the merge.
  if (FilesIdentical(paths_.target, paths_.staged) == Comparison::kIdentical) {
    Keep(Reason::kIdentical);
    return false;
  }
  return true;
}

bool GuardedInstall::InstallStaged() {
  if (Target() == Presence::kFolder || Target() == Presence::kUnreadable) {
    SkipUnreadableTarget();
    return false;
  }
  const bool replacing = Target() == Presence::kFile;
  if (replacing && !TakeBackup()) return false;
  // Where the user had no file, one that turns up meanwhile is not replaced:
  // it has no backup.
  const FileStatus copied =
      CopySafely(paths_.staged, paths_.target, replacing ? CopyMode::kReplace : CopyMode::kKeepExisting);
  if (!copied) {
    Skip(Trouble{paths_.target, ReasonForError(copied.error), "", copied.error});
    return false;
  }
  FileOutcome o;
  o.event = replacing ? Event::kReplaced : Event::kInstalled;
  o.path = paths_.target;
  o.other = paths_.staged;
  Record(std::move(o));
  RemoveStaged();
  return true;
}

// The content is built before the backup is taken, so a failed build leaves an earlier backup as
// it was, along with the target.
bool GuardedInstall::BuildAndCommit(const Builder& build) {
  if (!built_.Begin(paths_.target)) {
    const FileError error = built_.error();
    Skip(Trouble{paths_.target, ReasonForError(error), "", error});
    return false;
  }
  BuildReport report;
  if (!build(built_, report)) {
    built_.Abandon();
    Skip(report.trouble);
    return false;
  }
  return CommitBuilt(std::move(report));
}

bool GuardedInstall::CommitBuilt(BuildReport report) {
  if (Target() == Presence::kFolder || Target() == Presence::kUnreadable) {
    built_.Abandon();
    SkipUnreadableTarget();
    return false;
  }
  if (Target() == Presence::kFile && !TakeBackup()) {
    built_.Abandon();
    return false;
  }
  ReplacementFile::CommitOptions options;
  options.replaceExisting = Target() == Presence::kFile;  // else a file that turned up has no backup
  if (!built_.Commit(options)) {
    const FileError error = built_.error();
    Skip(Trouble{paths_.target, ReasonForError(error), "", error});
    return false;
  }
  FileOutcome o;
  o.event = Event::kMerged;
  o.path = paths_.target;
  o.other = paths_.staged;
  o.counts = report.counts;
  o.carriedNames = std::move(report.carriedNames);
  Record(std::move(o));
  if (!paths_.staged.empty()) RemoveStaged();
  return true;
}

void GuardedInstall::Keep(Reason why) {
  FileOutcome o;
  o.event = Event::kKept;
  o.path = paths_.target;
  o.other = paths_.staged;
  o.reason = why;
  Record(std::move(o));
  RemoveStaged();
}

void GuardedInstall::Skip(const Trouble& trouble) {
  FileOutcome o;
  o.event = Event::kSkipped;
  // Trouble without a path of its own is filed under the target.
  o.path = trouble.path.empty() ? paths_.target : trouble.path;
  o.other = paths_.staged;
  o.reason = trouble.reason;
  o.detail = trouble.detail;
  o.error = trouble.error;
  Record(std::move(o));
}

void GuardedInstall::RemoveStaged() {
  // The staged file was made normal when the install began.
  const FileStatus removed = RemoveFile(paths_.staged);
  // A staged file already gone gives no outcome.
  if (removed.missing()) return;
  FileOutcome o;
  o.path = paths_.staged;
  if (removed) {
    o.event = Event::kRemoved;
  } else {
    // A locked staged file gives kLocked, which FailedOnAnOperation accepts, but `other` stays
    // empty, so LeftForNextRun gives false for it.
    o.event = Event::kSkipped;
    o.reason = IsLock(removed.error) ? Reason::kLocked : Reason::kRemoveFailed;
    o.error = removed.error;
  }
  Record(std::move(o));
}

bool LeftForNextRun(const FileOutcome& outcome) { return !outcome.other.empty() && FailedOnAnOperation(outcome); }

bool FailedOnAnOperation(const FileOutcome& outcome) {
  // A skip with no error, such as a path that is too long or a folder in the way, has no failed
  // operation behind it.
  if (outcome.event != Event::kSkipped || outcome.error.none()) return false;
  // A file that is not there is no passing trouble.
  if (outcome.error.notThere()) return false;
  switch (outcome.reason) {
    case Reason::kLocked:
    case Reason::kUnreadable:
    case Reason::kCopyFailed:
    case Reason::kNoBackup:
      return true;
    default:
      return false;
  }
}

bool SourceReadable(GuardedInstall& install, const std::string& path) {
  FileError error;
  switch (Probe(path, &error)) {
    case Presence::kFile:
      return true;
    case Presence::kMissing:
      return false;
    case Presence::kFolder:
      install.Skip(Trouble{path, Reason::kUnreadable, "a folder", FileError{}});
      return false;
    case Presence::kUnreadable:
      install.Skip(Trouble{path, IsLock(error) ? Reason::kLocked : Reason::kUnreadable, "", error});
      return false;
  }
  // Reached only by a value outside the enumerators; the switch returns for each of them.
  return false;
}
