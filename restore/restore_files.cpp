#include "restore/restore_files.h"

#include <vector>

#include "fileio/content_hash.h"
#include "fileio/file_changes.h"
#include "fileio/file_ops.h"
#include "fileio/file_stream.h"
#include "fileio/folder_flush.h"
#include "fileio/link_or_copy.h"
#include "fileio/path_rules.h"
#include "fileio/staging.h"
#include "journal/run_place.h"
#include "journal/run_store.h"
#include "restore/pre_run_copies.h"

namespace {

// Streams the copy at `copyPath` into a new file for `target`, hashing it
// on the way, and commits it only when it holds the bytes of `hash`
// (`matched`) and is no link (R3). False, with `error`, when a read or
// write fails; a copy that is not there gives its error, which notThere()
// tells.
bool WriteCheckedCopy(const std::string& copyPath, const std::string& target, const ContentHash& hash,
                      const ReplacementFile::CommitOptions& options, bool* matched, FileError* error) {
  *matched = false;
  // The program makes no link: a copy that is one is not the copy it made.
  if (IsLinkAt(copyPath)) return true;
  InputFile in;
  if (!in.Open(copyPath)) {
    *error = in.error();
    return false;
  }
  ReplacementFile out;
  if (!out.Begin(target)) {
    *error = out.error().none() ? UnexplainedError() : out.error();
    return false;
  }
  ContentHasher hasher;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const std::size_t got = in.ReadSome(buffer.data(), buffer.size());
    if (got == 0) break;
    hasher.Add(buffer.data(), got);
    if (!out.Write(buffer.data(), got)) {
      *error = out.error().none() ? UnexplainedError() : out.error();
      return false;
    }
  }
  if (in.failed() || !in.Close()) {
    *error = in.error().none() ? UnexplainedError() : in.error();
    return false;
  }
  ContentHash held;
  if (!hasher.Finish(&held)) {
    *error = UnexplainedError();
    return false;
  }
  // A copy that changed is not written: the stream goes with its temporary
  // file.
  if (held != hash) return true;
  if (!CommitReplacement(out, options)) {
    *error = out.error().none() ? UnexplainedError() : out.error();
    return false;
  }
  *matched = true;
  return true;
}

// What a file written back gets (R4): before's whole attribute set,
// permission bits and time.
ReplacementFile::CommitOptions BeforeOptions(const PreRunState& before) {
  ReplacementFile::CommitOptions options;
  options.replaceExisting = true;
  options.readOnly = before.readOnly;
  options.attributes = before.attributes;
  options.mode = before.mode;
  options.lastWriteTime = before.lastWriteTime;
  return options;
}

// What a file's flags are put back to (R4): every kept attribute where the
// journal kept them, else read-only alone (the others as they are).
FileFlags FlagsBefore(const PreRunState& before) {
  FileFlags flags;
  flags.onlyReadOnly = !before.attributes;
  flags.attributes = before.attributes ? *before.attributes : (before.readOnly ? kAttributeReadOnly : 0);
  flags.mode = before.mode;
  flags.lastWrite = before.lastWriteTime;
  return flags;
}

// What a change that stopped on a link, or on a file with other names,
// leaves (R5); any other failure is one.
DoorResult Finished(const FileStatus& status) {
  if (IsStoppedOnLink(status.error)) return DoorResult::Left(LeftReason::kIsLink);
  if (status.error.is(ErrorKind::kHasLinks)) return DoorResult::Left(LeftReason::kHardLinked);
  return status ? DoorResult::Done() : DoorResult::Failed(status.error);
}

// A link made at the path since the restore looked is not acted through
// (R5).
bool LinkNowAt(const Reached& at) { return Inspect(at.at()).link; }

}  // namespace

DoorResult DoorResult::Failed(const FileError& error) {
  return DoorResult{false, LeftReason::kNone, error.none() ? UnexplainedError() : error};
}

RestoreFiles::RestoreFiles(const std::string& runDir, const JournalContents& contents)
    : runDir_(runDir), contents_(contents), folders_(contents.folders, ProgramDirOfRunFolder(runDir)) {}

Reach RestoreFiles::ReachChange(const std::string& path, Reached* reached, FileError* error) const {
  *reached = Reached{};
  // R1: never outside the journal's folders, nor into the runs folder.
  if (!contents_.foldersProblem.empty() || !InRunFolders(path, contents_.folders)) return Reach::kFolderChanged;
  return folders_.ReachChange(path, &reached->walk_, &reached->at_, error);
}

Reach RestoreFiles::ReachFolder(const std::string& folder, Reached* reached, FileError* error) const {
  *reached = Reached{};
  if (!contents_.foldersProblem.empty() || !InRunFolders(folder, contents_.folders)) return Reach::kFolderChanged;
  const Reach reach = folders_.ReachFolder(folder, &reached->walk_, error);
  if (reach == Reach::kReached) reached->at_ = reached->walk_.reached().path();
  return reach;
}

GetTarget RestoreFiles::ReachHandBack(const std::string& path, const std::string& to, bool named, Reached* reached,
                                      FileError* error) const {
  *reached = Reached{};
  return ReachGetTarget(runDir_, contents_, path, to, named, &reached->walk_, &reached->at_, error);
}

// Keeps the file at `at` in the run folder before the restore removes it or
// writes over it (R2): a journal changed in a way its checks cannot tell
// (its lines sealed anew) could otherwise take away bytes that exist
// nowhere else. A second name where the file system allows (a read-only
// file is copied: the kept one's flag must not be tied to it), else a copy;
// named "aside-000007", then "aside-000007-2"... when a restore that was
// stopped kept one already.
DoorResult RestoreFiles::SetAside(const JournalEntry& e, const std::string& at, const PathNow& now) {
  const std::string base = runDir_ + kSetAsidePrefix + PreRunCopyName(e.number);
  std::string aside = base;
  for (int n = 2; Probe(aside) != Presence::kMissing; ++n) {
    if (n > 1000) return DoorResult::Failed(ExistsError());
    aside = base + "-" + std::to_string(n);
  }
  const FileStatus kept = LinkOrCopy(at, aside, now.readOnly);
  if (!kept) return DoorResult::Failed(kept.error);
  const FileError flushed = FlushFolderNames(runDir_);
  return flushed.none() ? DoorResult::Done() : DoorResult::Failed(flushed);
}

DoorResult RestoreFiles::WriteBack(const JournalEntry& e, const Reached& at, const PathNow& now) {
  if (at.at().empty()) return DoorResult::Left(LeftReason::kFolderChanged);  // R1
  if (LinkNowAt(at)) return DoorResult::Left(LeftReason::kIsLink);           // R5
  if (Probe(runDir_ + e.copyName) == Presence::kMissing) return DoorResult::Left(LeftReason::kCopyMissing);
  const bool file = now.kind == PathNow::Kind::kFile;
  if (file) {
    const DoorResult aside = SetAside(e, at.at(), now);  // R2
    if (!aside.ok) return aside;
  }
  // A read-only file is not replaced (R5: cleared through no link).
  if (file && now.readOnly) {
    const DoorResult cleared = Finished(ClearReadOnlyNoFollow(at.at()));
    if (!cleared.ok || cleared.left != LeftReason::kNone) return cleared;
  }
  // The copy is streamed and checked again (R3): what was checked when
  // deciding may have changed since. The file is its new self until the
  // rename, its old self after.
  bool matched = false;
  FileError error;
  if (!WriteCheckedCopy(runDir_ + e.copyName, at.at(), e.before.hash, BeforeOptions(e.before), &matched, &error))
    return error.notThere() ? DoorResult::Left(LeftReason::kCopyMissing) : DoorResult::Failed(error);
  return matched ? DoorResult::Done() : DoorResult::Left(LeftReason::kCopyChanged);
}

DoorResult RestoreFiles::MakeStagingFolder(const std::string& folder) {
  const std::string programDir = ProgramDirOfRunFolder(runDir_);
  std::string name;
  for (const char* staging : kStagingFolderNames)
    if (PathKey(WithoutTrailingSeparators(folder)) == PathKey(programDir + staging)) name = staging;
  if (name.empty()) return DoorResult::Left(LeftReason::kFolderChanged);  // R7
  Reached program;
  FileError error;
  switch (ReachFolder(programDir, &program, &error)) {  // R1
    case Reach::kReached: break;
    case Reach::kIsLink: return DoorResult::Left(LeftReason::kIsLink);
    case Reach::kFailed: return DoorResult::Failed(error);
    case Reach::kFolderChanged:
    case Reach::kMissing: return DoorResult::Left(LeftReason::kFolderChanged);
  }
  FileStatus made = CreateFolder(program.at() + name);
  if (!made && made.error.is(ErrorKind::kExists) && Probe(program.at() + name) == Presence::kFolder) made = FileStatus{};
  if (!made) return Finished(made);
  const FileError flushed = FlushFolderNames(program.at());
  return flushed.none() ? DoorResult::Done() : DoorResult::Failed(flushed);
}

DoorResult RestoreFiles::ReturnStaged(const JournalEntry& e, const Reached& at) {
  if (at.at().empty()) return DoorResult::Left(LeftReason::kFolderChanged);  // R1
  if (LinkNowAt(at)) return DoorResult::Left(LeftReason::kIsLink);           // R5
  if (Probe(at.at()) != Presence::kMissing) return DoorResult::Left(LeftReason::kStagedThere);  // R7
  if (Probe(runDir_ + e.copyName) == Presence::kMissing) return DoorResult::Left(LeftReason::kCopyMissing);
  // A new file, never one that took the name meanwhile (R7); checked (R3)
  // and with before's flags (R4).
  ReplacementFile::CommitOptions options = BeforeOptions(e.before);
  options.replaceExisting = false;
  bool matched = false;
  FileError error;
  if (!WriteCheckedCopy(runDir_ + e.copyName, at.at(), e.before.hash, options, &matched, &error)) {
    if (error.notThere() && Probe(runDir_ + e.copyName) == Presence::kMissing)
      return DoorResult::Left(LeftReason::kCopyMissing);
    if (Probe(at.at()) != Presence::kMissing) return DoorResult::Left(LeftReason::kStagedThere);
    return DoorResult::Failed(error);
  }
  return matched ? DoorResult::Done() : DoorResult::Left(LeftReason::kCopyChanged);
}

DoorResult RestoreFiles::PutBackFlags(const JournalEntry& e, const Reached& at, const PathNow& now) {
  if (at.at().empty()) return DoorResult::Left(LeftReason::kFolderChanged);
  if (LinkNowAt(at)) return DoorResult::Left(LeftReason::kIsLink);
  const FileStatus status = SetFileFlags(at.at(), FlagsBefore(e.before));
  if (!status.error.is(ErrorKind::kHasLinks) || now.readOnly) return Finished(status);
  // Its flags and time belong to its other names too: a new file with its
  // bytes (checked again) takes this name, with before's, and the other
  // names keep theirs. Its bytes are before's: nothing is discarded.
  bool matched = false;
  FileError error;
  if (!WriteCheckedCopy(at.at(), at.at(), e.before.hash, BeforeOptions(e.before), &matched, &error) &&
      !error.notThere())
    return DoorResult::Failed(error);
  return matched ? DoorResult::Done() : DoorResult::Left(LeftReason::kChangedSince);
}

DoorResult RestoreFiles::RemoveMadeFile(const JournalEntry& e, const Reached& at, const PathNow& now) {
  if (at.at().empty()) return DoorResult::Left(LeftReason::kFolderChanged);
  if (LinkNowAt(at)) return DoorResult::Left(LeftReason::kIsLink);
  if (now.kind == PathNow::Kind::kFile) {
    const DoorResult aside = SetAside(e, at.at(), now);  // R2
    if (!aside.ok) return aside;
  }
  FileStatus status;
  if (now.readOnly) status = ClearReadOnlyNoFollow(at.at());
  if (status) status = RemoveFile(at.at());
  if (status.missing()) status = FileStatus{};
  return Finished(status);
}

DoorResult RestoreFiles::RemoveMadeFolder(const Reached& at) {
  if (at.at().empty()) return DoorResult::Left(LeftReason::kFolderChanged);
  if (LinkNowAt(at)) return DoorResult::Left(LeftReason::kIsLink);
  FileStatus status = RemoveEmptyFolder(at.at());
  if (status.error.is(ErrorKind::kNotEmpty)) return DoorResult::Left(LeftReason::kChangedSince);  // R6
  if (status.missing()) status = FileStatus{};
  return Finished(status);
}

bool RestoreFiles::RemoveOwnTemporaryFile(const Reached* folder, const std::string& name) {
  if (folder && folder->at().empty()) return false;
  // RemoveTemporaryFile refuses any name but a temporary file's.
  return RemoveTemporaryFile((folder ? folder->at() : runDir_) + name).ok();
}

HandBackWrite RestoreFiles::WriteHandBack(const std::string& copyName, const PreRunState& before, const Reached& at,
                                          FileError* error) {
  if (at.at().empty()) return HandBackWrite::kFailed;
  if (Probe(at.at()) != Presence::kMissing) return HandBackWrite::kThere;  // R2
  ReplacementFile::CommitOptions options;
  options.replaceExisting = false;
  options.lastWriteTime = before.lastWriteTime;
  bool matched = false;
  if (!WriteCheckedCopy(runDir_ + copyName, at.at(), before.hash, options, &matched, error))
    return error->notThere()                        ? HandBackWrite::kCopyMissing
           : Probe(at.at()) != Presence::kMissing ? HandBackWrite::kThere
                                                   : HandBackWrite::kFailed;
  return matched ? HandBackWrite::kWritten : HandBackWrite::kCopyChanged;
}
