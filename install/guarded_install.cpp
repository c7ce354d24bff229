#include "install/guarded_install.h"

#include "install/error_reason.h"

#include <map>
#include <optional>
#include <utility>

#include "fileio/compare.h"
#include "fileio/file_ops.h"
#include "fileio/staging.h"
#include "journal/user_files.h"
#include "fileio/path_rules.h"

bool IsFailedOperation(Reason cause) {
  switch (cause) {
    case Reason::kLocked:
    case Reason::kUnreadable:
    case Reason::kCopyFailed:
    case Reason::kNoBackup:
    case Reason::kFolderMissing:
    case Reason::kRemoveFailed:
    case Reason::kNoJournal:
    case Reason::kReferenceUnreadable:
    case Reason::kHardLinked:
      return true;
    default:
      return false;
  }
}

namespace {

// What stops a copy, a write or a rename into the user's folder.
Reason CauseOf(const FileError& error) { return ReasonFor(FailedOperation::kWrite, error); }

// Why a file that is there cannot be read.
Reason UnreadableCause(Presence presence, const FileError& error) {
  if (presence == Presence::kFolder) return Reason::kIsFolder;
  return ReasonFor(FailedOperation::kRead, error);
}

// The file a backup copies, made normal first, so that the backup is: the
// user's file (entered in the journal), or a shipped one (`targetShipped`)
// whose changes are not the journal's.
FileStatus MakeNormalForBackup(UserFiles& files, const Staging& staging, const std::string& target, bool targetShipped) {
  return targetShipped ? files.MakeStagedNormal(staging, target) : files.MakeNormal(target);
}

// A flag that was to be cleared and was not, so that what needed it cleared
// cannot be done: the journal refused it, or the file has other names.
bool FlagLeft(const FileStatus& normal) {
  return normal.error.is(ErrorKind::kNoJournal) || normal.error.is(ErrorKind::kHasLinks);
}

// One install: the paths, where its outcomes go, and what it learnt of the
// user's file on the way.
// What a waits line says beside its reason and error: one of these.
struct WaitsSays {
  std::string check;       // malformed: the check that failed
  std::string detailPath;  // the path too long; the backup not taken
  std::string note;        // why a caller held the file back
  std::string reference;   // the reference database the merge waits for

  static WaitsSays Check(const std::string& text) { return WaitsSays{text, "", "", ""}; }
  static WaitsSays Path(const std::string& path) { return WaitsSays{"", path, "", ""}; }
  static WaitsSays Note(const std::string& text) { return WaitsSays{"", "", text, ""}; }
  static WaitsSays Reference(const std::string& path) { return WaitsSays{"", "", "", path}; }
};

class Transaction {
 public:
  Transaction(UserFiles& files, const Staging& staging, InstallPaths paths, InstallReport& report)
      : files_(files), staging_(staging), paths_(std::move(paths)), report_(report), first_(report.outcomes.size()) {}

  // A rebuild of the target from `source` and its own content, the target
  // becoming the user's file `shownAs`: there is no staged file, its lines
  // name `shownAs`, and what stops it is skipped rather than waiting.
  void RebuildFrom(const std::string& source, const std::string& shownAs) {
    source_ = source;
    shownAs_ = shownAs;
  }

  const InstallPaths& paths() const { return paths_; }
  void SetBackup(const std::string& backup) { paths_.backup = backup; }

  // Clears the user's file's read-only flag, remembering whether it was set,
  // how many names the file has, and whether the journal refused it or its
  // other names kept it.
  void MakeTargetNormal() {
    bool wasReadOnly = false;
    const FileStatus normal = files_.MakeNormal(paths_.target, &wasReadOnly, &links_);
    NoteFlag(paths_.target, normal);
    if (normal.error.is(ErrorKind::kNoJournal)) noJournal_ = normal.error;
    linkedReadOnly_ = linkedReadOnly_ || normal.error.is(ErrorKind::kHasLinks);
    targetWasReadOnly_ = targetWasReadOnly_ || wasReadOnly;
  }

  // A flag the journal would not let the install clear, or that the user's
  // file's other names keep, makes it wait: the file could be neither
  // backed up nor replaced.
  std::optional<StagedFate> FlagRefused() {
    if (linkedReadOnly_) return Waits(Reason::kHardLinked);
    if (noJournal_.none()) return std::nullopt;
    return Waits(Reason::kNoJournal, noJournal_);
  }
  // The user's file is read-only and its other names kept its flag.
  bool linkedReadOnly() const { return linkedReadOnly_; }

  // What a later operation on `path` that failed names: a flag clearing
  // that failed and left the file read-only is the cause of the access
  // denied that follows, so its own error; else the operation's.
  FileError Blamed(const std::string& path, const FileError& later) const {
    if (!later.is(ErrorKind::kAccessDenied)) return later;
    const auto flag = flagsLeft_.find(path);
    return flag == flagsLeft_.end() ? later : flag->second;
  }

  // The first path that is longer than the product handles; "" when all fit.
  std::string PathTooLong(const std::vector<std::string>& more = {}) const {
    for (const std::string* path : {&paths_.staged, &paths_.target, &paths_.backup})
      if (!PathFits(*path)) return *path;
    for (const std::string& path : more)
      if (!PathFits(path)) return path;
    return std::string();
  }

  StagedFate Nothing() { return Finish(Fate::kNothingStaged, Reason::kNone); }

  // A user's file that would lie in a staging folder or the runs folder is
  // no user's file (a setting, or the current folder, names one of them):
  // nothing there is touched, and a shipped file waits for a setting that
  // names a folder of the user's.
  std::optional<StagedFate> MeetReservedFolder() {
    if (!staging_.Reserves(paths_.target)) return std::nullopt;
    const Presence staged = Probe(paths_.staged);
    if (staged == Presence::kMissing || staged == Presence::kFolder) return Nothing();
    return Waits(Reason::kReservedFolder);
  }

  // The start of every install: what is staged. Nothing when there is no
  // shipped file; waits when it cannot be read or a path is too long; else
  // it is made normal and the install goes on.
  std::optional<StagedFate> MeetStaged(FileFacts* staged) {
    *staged = Inspect(paths_.staged);
    // A folder in the staging folder is nothing to install: the clean-up
    // names it.
    if (staged->presence == Presence::kMissing || staged->presence == Presence::kFolder) return Nothing();
    if (staged->presence == Presence::kUnreadable)
      return Waits(UnreadableCause(staged->presence, staged->error), staged->error);
    const std::string tooLong = PathTooLong();
    if (!tooLong.empty()) return Waits(Reason::kPathTooLong, FileError{}, WaitsSays::Path(tooLong));
    NoteFlag(paths_.staged, files_.MakeStagedNormal(staging_, paths_.staged));
    return std::nullopt;
  }

  // The user's file: where there is none, the shipped file is installed as
  // it is; a folder, or one that cannot be read, makes it wait, since nothing
  // may take its place without a backup. Else the install goes on.
  std::optional<StagedFate> MeetUser(FileFacts* user) {
    *user = Inspect(paths_.target);
    switch (user->presence) {
      case Presence::kMissing: return InstallAsIs(false);
      case Presence::kFolder: return Waits(Reason::kIsFolder);
      case Presence::kUnreadable: return Waits(UnreadableCause(user->presence, user->error), user->error);
      case Presence::kFile: break;
    }
    return std::nullopt;
  }

  StagedFate Waits(Reason cause, const FileError& error = FileError{}, const WaitsSays& says = WaitsSays{}) {
    FileOutcome o;
    o.reference = says.reference;
    o.event = source_.empty() ? Event::kWaits : Event::kSkipped;
    o.path = Named();
    o.other = source_.empty() ? paths_.staged : paths_.target;
    o.reason = cause;
    o.check = says.check;
    o.detailPath = says.detailPath;
    o.note = says.note;
    o.error = error;
    Record(std::move(o));
    return Finish(Fate::kWaits, cause);
  }

  // The shipped file is not needed: the user's file stays, the shipped file
  // goes.
  StagedFate Keep(Reason why) {
    FileOutcome o;
    o.event = Event::kKept;
    o.path = paths_.target;
    o.other = paths_.staged;
    o.reason = why;
    Record(std::move(o));
    RemoveStaged();
    return Finish(Fate::kNotNeeded, Reason::kNone);
  }

  // A file that is malformed or could not be read stopped the install: a
  // shipped one that is malformed goes; anything else waits.
  StagedFate Stopped(const Trouble& trouble, const std::vector<std::string>& shippedFiles) {
    bool shipped = trouble.path == paths_.staged;
    for (const std::string& path : shippedFiles) shipped = shipped || trouble.path == path;
    if (!source_.empty() && trouble.reason != Reason::kCopyFailed) {
      // A rebuild that a malformed file stops is not done, and holds nothing
      // back; one that a failed read stops is done by a later run.
      FileOutcome o;
      o.event = Event::kSkipped;
      o.path = trouble.path == paths_.target ? Named() : trouble.path;
      if (trouble.path == paths_.target) o.other = paths_.target;
      o.reason = trouble.reason;
      o.check = trouble.detail;
      o.error = trouble.error;
      Record(std::move(o));
      return Finish(trouble.reason == Reason::kMalformed ? Fate::kGoes : Fate::kWaits, trouble.reason);
    }
    // Another shipped file the merge reads (the reference database) that is
    // missing or cannot be read: the shipped file waits for it, and the line
    // names it, not the user's file.
    if (shipped && trouble.path != paths_.staged && trouble.reason != Reason::kMalformed &&
        trouble.reason != Reason::kCopyFailed) {
      const Reason cause = trouble.missing() ? Reason::kReferenceMissing
                                             : ReasonFor(FailedOperation::kReference, trouble.error);
      return Waits(cause, trouble.error, WaitsSays::Reference(trouble.path));
    }
    switch (trouble.reason) {
      case Reason::kMalformed:
        if (!shipped) return Waits(Reason::kMalformed, FileError{}, WaitsSays::Check(trouble.detail));
        {
          FileOutcome o;
          o.event = Event::kSkipped;
          o.path = paths_.target;
          o.other = trouble.path;
          o.reason = Reason::kShippedMalformed;
          o.check = trouble.detail;
          Record(std::move(o));
        }
        return Finish(Fate::kGoes, Reason::kShippedMalformed);
      case Reason::kCopyFailed:
        return Waits(CauseOf(trouble.error), trouble.error);
      default:
        return Waits(ReasonFor(FailedOperation::kRead, trouble.error), trouble.error);
    }
  }

  // The shipped file as it is takes the user's place, after the backup of a
  // user's file that is there.
  StagedFate InstallAsIs(bool replacing) {
    if (replacing) {
      const FileStatus backedUp = TakeBackup();
      if (!backedUp) return BackupFailed(backedUp);
    }
    // Where the user had no file, one that turns up meanwhile is not
    // replaced: it has no backup.
    const FileStatus copied =
        files_.Copy(replacing ? JournalAction::kReplaced : JournalAction::kInstalled, paths_.staged, paths_.target,
                    replacing ? CopyMode::kReplace : CopyMode::kKeepExisting);
    if (!copied) return NotReplaced(copied.error);
    FileOutcome o;
    o.event = replacing ? Event::kReplaced : Event::kInstalled;
    o.path = paths_.target;
    o.other = paths_.staged;
    Record(std::move(o));
    RemoveStaged();
    return Finish(Fate::kInstalled, Reason::kNone);
  }

  // The merged content built beside the user's file, then, after the backup
  // of a user's file that is there, put in its place. The backup's copy is
  // made first, beside the backup, its one read of the user's file shown to
  // `watchUser`; it takes the backup's name only once the merged content is
  // complete, so a file that stops the build changes nothing.
  StagedFate BuildAndCommit(const Builder& build, bool replacing, const std::vector<std::string>& shippedFiles,
                            const CopyWatcher& watchUser = nullptr) {
    JournaledCopy backup(files_);
    if (replacing) {
      const FileStatus normal = MakeNormalForBackup(files_, staging_, paths_.target, !source_.empty());
      if (FlagLeft(normal)) return BackupFailed(normal);
      NoteFlag(paths_.target, normal);
      const FileStatus prepared = backup.Prepare(paths_.target, paths_.backup, watchUser);
      if (!prepared) {
        // The user's file could not be read: as when the build cannot.
        if (backup.sourceFailed())
          return Stopped(Trouble{paths_.target, Reason::kUnreadable, "", prepared.error}, shippedFiles);
        return BackupFailed(prepared);
      }
    }
    ReplacementFile built;
    if (!built.Begin(paths_.target)) return Waits(CauseOf(built.error()), built.error());
    // A rebuilt shipped file is not yet the user's: the journal enters it
    // when it is installed.
    const bool journaled = source_.empty();
    if (journaled) files_.HashForJournal(built);
    BuildReport report;
    if (!build(built, report)) {
      built.Abandon();
      return Stopped(report.trouble, shippedFiles);
    }
    ReplacementFile::CommitOptions options;
    options.replaceExisting = replacing;  // else a file that turned up has no backup
    if (replacing && journaled) {
      // The backup and the merged file entered together, sharing their
      // flushes, before either takes its name.
      const FileStatus backupNormal = files_.MakeNormal(paths_.backup);
      if (FlagLeft(backupNormal)) {
        built.Abandon();
        return BackupFailed(backupNormal);
      }
      NoteFlag(paths_.backup, backupNormal);
      const PairCommit pair = files_.CommitWithBackup(backup, built, options, JournalAction::kMerged);
      if (!pair.backupError.none()) return BackupFailed(FileStatus{pair.backupError});
      if (pair.backedUp) RecordBackedUp();
      if (!pair.committed) return NotReplaced(pair.error);
    } else {
      if (replacing) {
        const FileStatus backedUp = CommitBackup(backup);
        if (!backedUp) {
          built.Abandon();
          return BackupFailed(backedUp);
        }
      }
      FileStatus committed;
      if (!journaled) {
        committed = files_.CommitStaged(staging_, built, options);
      } else if (!files_.Commit(built, options, JournalAction::kMerged)) {
        committed.error = built.error();
      }
      if (!committed) return NotReplaced(committed.error);
    }
    FileOutcome o;
    o.event = Event::kMerged;
    o.path = Named();
    o.other = journaled ? paths_.staged : source_;
    o.counts = report.counts;
    o.carriedNames = std::move(report.carriedNames);
    o.supersededNames = std::move(report.supersededNames);
    o.differingNames = std::move(report.differingNames);
    o.droppedNames = std::move(report.droppedNames);
    Record(std::move(o));
    RemoveStaged();
    return Finish(Fate::kMerged, Reason::kNone);
  }

 private:
  // The backup of the user's file: both made normal, then the copy. Gives
  // the error of the copy, or why a flag was left.
  FileStatus CopyToBackup() {
    const FileStatus normal = MakeNormalForBackup(files_, staging_, paths_.target, !source_.empty());
    if (FlagLeft(normal)) return normal;
    NoteFlag(paths_.target, normal);
    const FileStatus backupNormal = files_.MakeNormal(paths_.backup);
    if (FlagLeft(backupNormal)) return backupNormal;
    NoteFlag(paths_.backup, backupNormal);
    return files_.Copy(JournalAction::kBackupWritten, paths_.target, paths_.backup, CopyMode::kReplace);
  }

  FileStatus TakeBackup() {
    const FileStatus copied = CopyToBackup();
    if (copied) {
      FileOutcome o;
      o.event = Event::kBackedUp;
      // A shipped file being rebuilt is not yet the user's: it is named as
      // the staged file it is.
      if (source_.empty()) o.path = paths_.target;
      else o.staged = paths_.target;
      o.other = paths_.backup;
      Record(std::move(o));
    }
    return copied;
  }

  // The prepared backup put in place, the backup's flag cleared first. Its
  // rename is not written through: the merged file's rename, in the same
  // folder, follows it and takes it to the disk.
  FileStatus CommitBackup(JournaledCopy& backup) {
    const FileStatus backupNormal = files_.MakeNormal(paths_.backup);
    if (FlagLeft(backupNormal)) {
      backup.Abandon();
      return backupNormal;
    }
    NoteFlag(paths_.backup, backupNormal);
    const FileStatus copied = backup.Commit(JournalAction::kBackupWritten, CopyMode::kReplace, false);
    if (copied) RecordBackedUp();
    return copied;
  }

  void RecordBackedUp() {
    FileOutcome o;
    o.event = Event::kBackedUp;
    o.path = paths_.target;
    o.other = paths_.backup;
    Record(std::move(o));
  }

  // The backup's copy or rename failed: on the backup's flag, when clearing
  // it failed.
  StagedFate BackupFailed(const FileStatus& copied) {
    const FileError cause = Blamed(paths_.backup, copied.error);
    return Waits(ReasonFor(FailedOperation::kBackup, cause), cause, WaitsSays::Path(paths_.backup));
  }

  // The copy or rename over the user's file failed: on its flag, when
  // clearing it failed.
  StagedFate NotReplaced(const FileError& error) {
    const FileError cause = Blamed(paths_.target, error);
    return Waits(CauseOf(cause), cause);
  }

  // A flag clearing that failed (not one the journal refused or other names
  // kept: those wait at once) and left `path` read-only: the install goes
  // on, as what follows may not need it cleared, and an operation that then
  // fails on the flag names this error.
  void NoteFlag(const std::string& path, const FileStatus& normal) {
    if (normal || FlagLeft(normal)) return;
    std::uint32_t attributes = 0;
    if (FileAttributesOf(path, &attributes) && (attributes & kAttributeReadOnly) != 0)
      flagsLeft_.emplace(path, normal.error);
  }

  // The staged file was made normal when the install began. It is kept in
  // the run folder, for a restore to put back.
  void RemoveStaged() {
    if (paths_.staged.empty()) return;
    const FileStatus removed = files_.KeepStaged(staging_, paths_.staged);
    if (removed.missing()) return;
    if (removed) {
      Record(RemovedStagedOutcome(paths_.staged));
      return;
    }
    FileOutcome o;
    o.event = Event::kSkipped;
    o.other = paths_.staged;
    o.error = Blamed(paths_.staged, removed.error);
    o.reason = ReasonFor(FailedOperation::kRemove, o.error);
    Record(std::move(o));
  }

  // The fate, and the word that the user's file was made normal: on the
  // first line about it, or on a line of its own.
  StagedFate Finish(Fate fate, Reason cause) {
    TellMadeNormal();
    TellLinks();
    StagedFate result{paths_.staged, fate, cause};
    if (!paths_.staged.empty() && fate != Fate::kNothingStaged) report_.fates.push_back(result);
    return result;
  }

 public:
  // The word that the user's file was made normal: on the first line about
  // it, or on a line of its own.
  void TellMadeNormal() {
    if (targetWasReadOnly_) {
      bool told = false;
      for (std::size_t i = first_; i < report_.outcomes.size() && !told; ++i) {
        FileOutcome& o = report_.outcomes[i];
        if (o.path == paths_.target) o.wasReadOnly = told = true;
      }
      if (!told) {
        FileOutcome o;
        o.event = Event::kMadeNormal;
        o.path = paths_.target;
        o.wasReadOnly = true;
        Record(std::move(o));
      }
      targetWasReadOnly_ = false;
    }
  }

  // The user's file's other names: `links=` on every line about it, and a
  // read-only one that kept its flag and has no other line gets one of its
  // own (kept, hard_linked).
  void TellLinks() {
    if (links_ > 1) {
      bool told = false;
      for (std::size_t i = first_; i < report_.outcomes.size(); ++i) {
        FileOutcome& o = report_.outcomes[i];
        if (o.path == paths_.target) {
          o.links = links_;
          told = true;
        }
      }
      if (!told && linkedReadOnly_) {
        FileOutcome o;
        o.event = Event::kKept;
        o.path = paths_.target;
        o.reason = Reason::kHardLinked;
        o.links = links_;
        Record(std::move(o));
      }
    }
    links_ = 1;
  }

 private:
  // The user's file as the lines name it.
  const std::string& Named() const { return shownAs_.empty() ? paths_.target : shownAs_; }

  void Record(FileOutcome outcome) { report_.outcomes.push_back(std::move(outcome)); }

  UserFiles& files_;
  const Staging& staging_;
  InstallPaths paths_;
  InstallReport& report_;
  std::size_t first_;  // the first of this install's outcomes
  bool targetWasReadOnly_ = false;
  FileError noJournal_;  // the journal refused to let the user's file be made normal
  std::map<std::string, FileError> flagsLeft_;  // why a path's flag stayed, by path
  std::uint32_t links_ = 1;      // the names the user's file has
  bool linkedReadOnly_ = false;  // it is read-only and its other names kept its flag
  std::string source_;
  std::string shownAs_;
};

}  // namespace

StagedFate MergeStaged(UserFiles& files, const Staging& staging, const InstallPaths& paths, const Planner& plan,
                       InstallReport& report) {
  Transaction t(files, staging, paths, report);
  if (const auto decided = t.MeetReservedFolder()) return *decided;
  t.MakeTargetNormal();
  FileFacts staged, user;
  if (const auto decided = t.MeetStaged(&staged)) return *decided;
  if (const auto decided = t.FlagRefused()) return *decided;
  if (const auto decided = t.MeetUser(&user)) return *decided;
  FileError unread;
  switch (FilesIdentical(paths.target, paths.staged, &unread)) {
    case Comparison::kIdentical: return t.Keep(Reason::kIdentical);
    case Comparison::kUnreadable: return t.Waits(ReasonFor(FailedOperation::kRead, unread), unread);
    case Comparison::kDifferent: break;
  }

  const MergePlan p = plan();
  if (!p.backup.empty()) t.SetBackup(p.backup);
  const std::string planTooLong = t.PathTooLong(p.shippedFiles);
  if (!planTooLong.empty()) return t.Waits(Reason::kPathTooLong, FileError{}, WaitsSays::Path(planTooLong));
  switch (p.how) {
    case MergePlan::How::kStop: return t.Stopped(p.trouble, p.shippedFiles);
    case MergePlan::How::kInstallAsIs: return t.InstallAsIs(true);
    case MergePlan::How::kBuild: break;
  }
  return t.BuildAndCommit(p.build, true, p.shippedFiles, p.watchUser);
}

StagedFate InstallIfNewer(UserFiles& files, const Staging& staging, const InstallPaths& paths, bool makeTargetNormalFirst,
                          InstallReport& report) {
  Transaction t(files, staging, paths, report);
  if (const auto decided = t.MeetReservedFolder()) return *decided;
  FileFacts staged, user;
  if (const auto decided = t.MeetStaged(&staged)) return *decided;
  if (makeTargetNormalFirst) t.MakeTargetNormal();
  if (const auto decided = t.FlagRefused()) return *decided;
  // Without the user's file's time there is no decision.
  if (const auto decided = t.MeetUser(&user)) return *decided;
  if (staged.lastWrite <= user.lastWrite) return t.Keep(Reason::kNotNewer);
  // A comparison that cannot be made counts as contents that differ.
  if (FilesIdentical(paths.staged, paths.target) == Comparison::kIdentical) return t.Keep(Reason::kIdentical);
  if (!makeTargetNormalFirst) t.MakeTargetNormal();
  if (const auto decided = t.FlagRefused()) return *decided;
  return t.InstallAsIs(true);
}

StagedFate InstallUnstaged(UserFiles& files, const std::string& shipped, const std::string& target, CopyMode mode,
                           InstallReport& report) {
  // The shipped file is not staged: it stays where it was shipped, and one
  // that could not be copied waits there for the next run.
  Staging none({});
  Transaction t(files, none, {"", target, ""}, report);
  FileOutcome o;
  o.path = target;
  o.other = shipped;
  StagedFate fate{shipped, Fate::kNotNeeded, Reason::kNone, true};
  const auto waits = [&](Reason cause, const FileError& error) {
    o.event = Event::kWaits;
    o.reason = cause;
    o.error = error;
    fate.fate = Fate::kWaits;
    fate.cause = cause;
  };
  if (!PathFits(shipped) || !PathFits(target)) {
    waits(Reason::kPathTooLong, FileError{});
  } else {
    files.MakeNormal(shipped);
    t.MakeTargetNormal();
    // Over a file that is there (reset: one whose removal failed), a
    // replacement; its pre-run copy is the journal's.
    const JournalAction action = mode == CopyMode::kReplace && Probe(target) != Presence::kMissing
                                     ? JournalAction::kReplaced
                                     : JournalAction::kInstalled;
    const FileStatus copied = files.Copy(action, shipped, target, mode);
    if (copied) {
      o.event = Event::kInstalled;
      fate.fate = Fate::kInstalled;
    } else if (copied.alreadyThere()) {
      // The user's file is kept as it is: its settings are the user's own.
      o.event = Event::kKept;
      o.reason = Reason::kUsersOwn;
    } else if (t.linkedReadOnly()) {
      waits(Reason::kHardLinked, FileError{});
    } else {
      const FileError cause = t.Blamed(target, copied.error);
      waits(CauseOf(cause), cause);
    }
  }
  report.outcomes.push_back(std::move(o));
  report.fates.push_back(fate);
  t.TellMadeNormal();
  t.TellLinks();
  return fate;
}

StagedFate InstallWhereNone(UserFiles& files, const std::string& shipped, const std::string& target,
                            InstallReport& report) {
  return InstallUnstaged(files, shipped, target, CopyMode::kKeepExisting, report);
}

StagedFate HoldBack(const InstallPaths& paths, Reason cause, const FileError& error, const std::string& note,
                    InstallReport& report) {
  // A fate alone: nothing is changed.
  UserFiles unused = UserFiles::Unjournaled();
  Staging none({});
  Transaction t(unused, none, paths, report);
  return t.Waits(cause, error, WaitsSays::Note(note));
}

StagedFate RebuildWithBackup(UserFiles& files, const Staging& staging, const std::string& target, const std::string& backup,
                             const std::string& source, const std::string& shownAs, const Builder& build,
                             Outcomes& out) {
  InstallReport own;
  Transaction t(files, staging, {"", target, backup}, own);
  t.RebuildFrom(source, shownAs);
  const StagedFate fate = t.BuildAndCommit(build, true, {});
  Append(out, std::move(own.outcomes));
  return fate;
}
