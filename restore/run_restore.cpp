#include "restore/run_restore.h"

#include <map>
#include <set>
#include <vector>

#include "fileio/file_ops.h"
#include "fileio/file_changes.h"
#include "fileio/content_hash.h"
#include "fileio/file_stream.h"
#include "fileio/folder_search.h"
#include "fileio/path_rules.h"
#include "journal/run_folders.h"
#include "journal/run_store.h"
#include "platform/fileapi.h"
#include "platform/temp_names.h"

namespace {

RestoreDecision LeftFor(LeftReason reason) { return RestoreDecision{RestoreStep::kLeave, reason}; }

// Streams the copy at `copyPath` into a new file for `target`, hashing it
// on the way, and commits it only when it holds the bytes of `hash`
// (`matched`) and is no link. False, with `error`, when a read or write fails; a copy that
// is not there gives its error, which notThere() tells.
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

// Keeps the file at the entry's path in the run folder before the restore
// removes it or writes over it: a journal changed in a way its checks cannot
// tell (its lines sealed anew) could otherwise take away bytes that exist
// nowhere else. A second name where the file system allows (a read-only
// file is copied: the kept one's flag must not be tied to it), else a copy;
// named "aside-000007", then "aside-000007-2"... when a restore that was
// stopped kept one already.
bool SetAside(const JournalEntry& e, const std::string& runDir, const PathNow& now, FileError* error) {
  const std::string base = runDir + kSetAsidePrefix + PreRunCopyName(e.number);
  std::string aside = base;
  for (int n = 2; Probe(aside) != Presence::kMissing; ++n) {
    if (n > 1000) {
      *error = ErrorFromCode(plat::ERROR_FILE_EXISTS);
      return false;
    }
    aside = base + "-" + std::to_string(n);
  }
  const bool linked = !now.readOnly && plat::CreateHardLinkA(aside.c_str(), e.path.c_str());
  if (!linked) {
    FileStatus kept = CopySafely(e.path, aside, CopyMode::kKeepExisting);
    if (kept) kept = ClearReadOnly(aside);
    if (!kept) {
      *error = kept.error;
      return false;
    }
  }
  if (plat::FlushFolder(WithoutTrailingSeparators(runDir).c_str())) return true;
  *error = ErrorFromCode(plat::GetLastError());
  return false;
}

// What a file written back gets: before's flags, permission bits and time.
ReplacementFile::CommitOptions BeforeOptions(const PreRunState& before) {
  ReplacementFile::CommitOptions options;
  options.replaceExisting = true;
  options.readOnly = before.readOnly;
  options.attributes = before.attributes;
  options.mode = before.mode;
  options.lastWriteTime = before.lastWriteTime;
  return options;
}

// Writes the pre-run copy back in the file's place through a replacement
// file beside it, with before's flag and time: the file is its new self
// until the rename, its old self after. The copy is streamed and checked
// again: what was checked when deciding may have changed since.
bool WriteBack(const JournalEntry& e, const std::string& runDir, const PathNow& now, RestoreDecision* d,
               FileError* error) {
  if (Probe(runDir + e.copyName) == Presence::kMissing) {
    *d = LeftFor(LeftReason::kCopyMissing);
    return true;
  }
  if (now.kind == PathNow::Kind::kFile && !SetAside(e, runDir, now, error)) return false;
  // A read-only file is not replaced.
  if (now.kind == PathNow::Kind::kFile && now.readOnly) {
    const FileStatus cleared = ClearReadOnlyNoFollow(e.path);
    if (IsStoppedOnLink(cleared.error)) {
      *d = LeftFor(LeftReason::kIsLink);
      return true;
    }
    if (cleared.error.is(ErrorKind::kHasLinks)) {
      *d = LeftFor(LeftReason::kHardLinked);
      return true;
    }
    if (!cleared) {
      *error = cleared.error;
      return false;
    }
  }
  bool matched = false;
  if (!WriteCheckedCopy(runDir + e.copyName, e.path, e.before.hash, BeforeOptions(e.before), &matched, error)) {
    if (!error->notThere()) return false;
    *d = LeftFor(LeftReason::kCopyMissing);
    return true;
  }
  if (!matched) *d = LeftFor(LeftReason::kCopyChanged);
  return true;
}

// A file whose bytes are as before, with other names: its flags and time
// belong to them too, so a new file with its bytes (checked again) takes its
// name, with before's flags and time, and the other names keep theirs.
bool WriteNewFile(const JournalEntry& e, RestoreDecision* d, FileError* error) {
  bool matched = false;
  if (!WriteCheckedCopy(e.path, e.path, e.before.hash, BeforeOptions(e.before), &matched, error)) {
    if (!error->notThere()) return false;
    matched = false;
  }
  if (!matched) *d = LeftFor(LeftReason::kChangedSince);
  return true;
}

// What a file's flags are put back to: every kept attribute where the
// journal kept them, else read-only alone (the others as they are).
FileFlags FlagsBefore(const PreRunState& before) {
  FileFlags flags;
  flags.onlyReadOnly = !before.attributes;
  flags.attributes = before.attributes ? *before.attributes : (before.readOnly ? kAttributeReadOnly : 0);
  flags.mode = before.mode;
  flags.lastWrite = before.lastWriteTime;
  return flags;
}

// Carries out the decision. A folder that is not empty after all is left;
// false, with `error`, when an operation fails.
bool Carry(const JournalEntry& e, const std::string& runDir, const PathNow& now, RestoreDecision* d,
           FileError* error) {
  FileStatus status;
  // A link made since the look is not acted through either.
  if (d->step != RestoreStep::kNothing && d->step != RestoreStep::kLeave && Inspect(e.path).link) {
    *d = LeftFor(LeftReason::kIsLink);
    return true;
  }
  switch (d->step) {
    case RestoreStep::kNothing:
    case RestoreStep::kLeave: return true;
    case RestoreStep::kWriteCopy: return WriteBack(e, runDir, now, d, error);
    case RestoreStep::kSetFlagAndTime:
      status = SetFileFlags(e.path, FlagsBefore(e.before));
      if (status.error.is(ErrorKind::kHasLinks) && !now.readOnly) return WriteNewFile(e, d, error);
      break;
    case RestoreStep::kRemoveFile:
      if (now.kind == PathNow::Kind::kFile && !SetAside(e, runDir, now, error)) return false;
      if (now.readOnly) status = ClearReadOnlyNoFollow(e.path);
      if (status) status = RemoveFile(e.path);
      if (status.missing()) status = FileStatus{};
      break;
    case RestoreStep::kRemoveFolder:
      status = RemoveEmptyFolder(e.path);
      if (status.error.code == plat::ERROR_DIR_NOT_EMPTY) {
        *d = LeftFor(LeftReason::kChangedSince);
        return true;
      }
      if (status.missing()) status = FileStatus{};
      break;
  }
  // A link put at the path since the look: its target was not touched.
  if (IsStoppedOnLink(status.error)) {
    *d = LeftFor(LeftReason::kIsLink);
    return true;
  }
  // A second name given to the file since the look: nothing changed.
  if (status.error.is(ErrorKind::kHasLinks)) {
    *d = LeftFor(LeftReason::kHardLinked);
    return true;
  }
  *error = status.error;
  return status.ok();
}

// The folders the run wrote in: those of its entries' files, the folders
// it made, and the run folder.
std::vector<std::string> FoldersOf(const std::vector<JournalEntry>& entries, const std::string& runDir) {
  std::vector<std::string> folders;
  std::set<std::string> seen;
  auto add = [&](const std::string& folder) {
    if (!folder.empty() && seen.insert(PathKey(folder)).second) folders.push_back(folder);
  };
  add(runDir);
  for (const JournalEntry& e : entries) {
    if (e.path.empty()) continue;
    const bool folder = e.action == JournalAction::kFolderCreated;
    add(folder ? e.path + (e.path.back() == '\\' || e.path.back() == '/' ? "" : "\\") : FolderPart(e.path));
  }
  return folders;
}

// Removes the temporary files a stopped run or restore left in the folders
// (before the entries: one may be all that keeps a folder the run made from
// being empty). One that cannot be removed stays; it harms nothing.
void RemoveTempFiles(const std::vector<JournalEntry>& entries, const std::string& runDir,
                     const RunFolderSet& runFolders, RestoreView* view, RestoreReport* report) {
  const std::string pattern = std::string(plat::kTempPrefix) + "*";
  for (const std::string& folder : FoldersOf(entries, runDir)) {
    // A user's folder only as the run had it, held while it is searched.
    FolderWalk walk;
    FileError why;
    std::string at = folder;
    if (folder != runDir) {
      if (runFolders.ReachFolder(folder, &walk, &why) != Reach::kReached) continue;
      at = walk.reached().path();
    }
    FolderSearch search(at + pattern, pattern);
    while (search.Next()) {
      // The pattern matches "~kelmtmp" too: the name itself tells.
      if (search.isFolder() || !plat::IsTempName(search.name())) continue;
      const std::string path = folder + search.name();
      if (!view->dryRun() && !RemoveTemporaryFile(at + search.name())) continue;
      view->Assume(path, PathNow{});
      report->tempFilesRemoved.push_back(path);
    }
  }
}

// A dry run's test of the rights the restore needs: a temporary file made
// (and removed) beside the first file it would change in each folder, and
// beside the restore's journal in the run folder.
void TryRights(const RestoreReport& report, const std::string& runDir,
               std::vector<std::pair<std::string, FileError>>* failed) {
  std::set<std::string> tried;
  auto attempt = [&](const std::string& beside) {
    const std::string folder = FolderPart(WithoutTrailingSeparators(beside));
    if (!tried.insert(PathKey(folder)).second) return;
    ReplacementFile probe;  // never committed: its temporary file goes with it
    if (!probe.Begin(WithoutTrailingSeparators(beside)))
      failed->push_back({folder, probe.error().none() ? UnexplainedError() : probe.error()});
  };
  attempt(runDir + kRestoreJournalName);
  for (const EntryReport& r : report.entries)
    if (!r.earlier && r.fate == EntryFate::kRestored && r.step != RestoreStep::kNothing) attempt(r.path);
}

// Decides the entry where its change was made: under its run folder, held
// and checked to be the one the run recorded, reached without a link on
// the way (run_folders.h). `at` gets the entry as the restore acts on it,
// its path under the held folder. A folder that is another one now, or a
// link on the way, leaves the entry; a folder gone leaves only an entry
// that would change something.
bool DecideWhereChanged(const RunFolderSet& folders, const JournalEntry& e, const std::string& runDir,
                        const RestoreView& view, FolderWalk* walk, JournalEntry* at, PathNow* now,
                        RestoreDecision* d, FileError* error) {
  std::string held;
  switch (folders.ReachChange(e.path, walk, &held, error)) {
    case Reach::kReached: break;
    case Reach::kFolderChanged: *d = LeftFor(LeftReason::kFolderChanged); return true;
    case Reach::kIsLink:
      now->kind = PathNow::Kind::kLink;
      *d = LeftFor(LeftReason::kIsLink);
      return true;
    case Reach::kMissing:
      *now = PathNow{};
      *d = DecideByPath(e, *now);
      if (d->step != RestoreStep::kNothing) *d = LeftFor(LeftReason::kFolderChanged);
      return true;
    case Reach::kFailed: return false;
  }
  // A dry run changes nothing: it looks by the journal's path, where its
  // view keeps what the entries before would have left.
  if (!view.dryRun()) at->path = held;
  return DecideEntry(*at, runDir, view, now, d, error);
}

RestoreReport Failed(RestoreReport report, const std::string& failure, const FileError& error) {
  report.result = RestoreResult::kFailed;
  report.failure = failure;
  report.error = error;
  return report;
}

}  // namespace

const char* RestoreResultWord(RestoreResult result) {
  switch (result) {
    case RestoreResult::kDone: return "done";
    case RestoreResult::kPartial: return "partial";
    case RestoreResult::kFailed: return "failed";
  }
  return "result";
}

PreRunCopies::PreRunCopies(const std::vector<JournalEntry>& entries) {
  for (const JournalEntry& e : entries) {
    Found& found = byKey_.emplace(PathKey(e.path), Found{&e, nullptr}).first->second;
    const JournalEntry& first = *found.first;
    if (!found.copy && first.before.present && !e.copyName.empty() && e.before.present &&
        e.before.hash == first.before.hash)
      found.copy = &e;
  }
}

bool PreRunCopies::Find(const std::string& path, PreRunState* before, std::string* copyName) const {
  const auto found = byKey_.find(PathKey(path));
  if (found == byKey_.end() || !found->second.copy) return false;
  *before = found->second.first->before;
  *copyName = found->second.copy->copyName;
  return true;
}

bool FindPreRunCopy(const std::vector<JournalEntry>& entries, const std::string& path, PreRunState* before,
                    std::string* copyName) {
  return PreRunCopies(entries).Find(path, before, copyName);
}

HandBack HandBackPreRunCopy(const std::string& runDir, const std::string& path, const std::string& givenTo,
                            bool named, FileError* error) {
  JournalContents contents;
  switch (ReadJournalContents(runDir + kJournalName, &contents, error)) {
    case JournalRead::kRead:
    case JournalRead::kMissing: break;
    case JournalRead::kFailed: return HandBack::kFailed;
    case JournalRead::kDamaged: return HandBack::kJournalDamaged;
  }
  bool changed = false;
  for (const JournalEntry& e : contents.entries) changed = changed || PathKey(e.path) == PathKey(path);
  if (!changed) return HandBack::kNotInRun;
  if (!contents.foldersProblem.empty() || !InRunFolders(path, contents.folders)) return HandBack::kOutside;
  PreRunState before;
  std::string copyName;
  if (!FindPreRunCopy(contents.entries, path, &before, &copyName)) {
    for (const JournalEntry& e : contents.entries)
      if (PathKey(e.path) == PathKey(path)) return e.before.present ? HandBack::kNoCopy : HandBack::kNoneBefore;
    return HandBack::kNoCopy;
  }
  // The file is made under its folder held, reached as GetPlaceOf says.
  FolderWalk walk;
  std::string to;
  switch (ReachGetTarget(runDir, contents, path, givenTo, named, &walk, &to, error)) {
    case GetTarget::kReached: break;
    case GetTarget::kNone: return HandBack::kNoCopy;
    case GetTarget::kNamedOnly: return HandBack::kNamedOnly;
    case GetTarget::kRefused: return HandBack::kTargetRefused;
    case GetTarget::kFailed: return HandBack::kFailed;
  }
  if (Probe(to) != Presence::kMissing) return HandBack::kTargetThere;
  ReplacementFile::CommitOptions options;
  options.replaceExisting = false;
  options.lastWriteTime = before.lastWriteTime;
  bool matched = false;
  if (!WriteCheckedCopy(runDir + copyName, to, before.hash, options, &matched, error))
    return error->notThere() ? HandBack::kNoCopy
           : Probe(to) != Presence::kMissing ? HandBack::kTargetThere
                                             : HandBack::kFailed;
  return matched ? HandBack::kWritten : HandBack::kCopyChanged;
}

bool InRunFolders(const std::string& path, const std::vector<RunFolderUse>& folders) {
  const std::string key = PathKey(path);
  // No part may lead out of a folder, nor into the runs folder.
  std::size_t start = 0;
  while (start <= key.size()) {
    std::size_t slash = key.find('/', start);
    if (slash == std::string::npos) slash = key.size();
    const std::string part = key.substr(start, slash - start);
    if (part == "." || part == ".." || part == PathKey(kRunFoldersName)) return false;
    start = slash + 1;
  }
  for (const RunFolderUse& f : folders) {
    std::string folder = PathKey(f.path);
    if (folder.empty()) continue;
    if (key == folder) return true;
    if (folder.back() != '/') folder += '/';
    if (key.size() > folder.size() && key.compare(0, folder.size(), folder) == 0) return true;
  }
  return false;
}

RestoreReport RestoreRun(const std::string& runDir, const RestoreOptions& options) {
  RestoreReport report;
  JournalContents contents;
  FileError error;
  std::string problem;
  // A run stopped before its journal's first line changed nothing. Its
  // journal's paths are those of the installation it was made in: in
  // another one they are not this installation's files.
  switch (ReadRunFolderJournal(runDir, &contents, &report.place, &error)) {
    case JournalRead::kRead:
    case JournalRead::kMissing: break;
    case JournalRead::kFailed: return Failed(report, "the run's journal cannot be read", error);
    case JournalRead::kDamaged:
      report.journalDamaged = true;
      return Failed(report, "the run's journal is damaged: " + contents.problem, FileError{});
  }
  if (report.place.elsewhere())
    return Failed(report, "the run was made in " + report.place.madeIn + ", not in " + report.place.here,
                  FileError{});
  const std::vector<JournalEntry>& entries = contents.entries;
  report.folders = contents.folders;
  report.damagedLines = contents.damaged;
  // Folder lines beyond the run's bounds: nothing is acted on, and every
  // path is named.
  if (!contents.foldersProblem.empty()) {
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
      EntryReport r;
      r.number = e->number;
      r.action = e->action;
      r.path = e->path;
      r.step = RestoreStep::kLeave;
      r.fate = EntryFate::kLeft;
      r.reason = LeftReason::kJournalDamaged;
      report.entries.push_back(r);
    }
    return Failed(report, "the journal is damaged as a whole: " + contents.foldersProblem, FileError{});
  }
  const RunFolderSet runFolders(contents.folders, report.place.here);
  // The paths a damaged line may be about, by key, with the line.
  std::map<std::string, std::size_t> damagedPaths;
  for (const DamagedLine& d : contents.damaged)
    if (!d.path.empty()) damagedPaths.emplace(PathKey(d.path), d.line);
  RestoreRecord record;
  switch (ReadRestoreJournal(runDir + kRestoreJournalName, &record, &error, &problem)) {
    case JournalRead::kRead:
    case JournalRead::kMissing: break;
    case JournalRead::kFailed: return Failed(report, "the restore journal cannot be read", error);
    case JournalRead::kDamaged: return Failed(report, "the restore journal is damaged: " + problem, error);
  }
  if (RestoreEnded(record.state)) {
    report.alreadyEnded = true;
    report.result = record.state == RestoreState::kRestored ? RestoreResult::kDone : RestoreResult::kPartial;
    return report;
  }

  const bool dryRun = options.dryRun;
  RestoreJournalWriter journal;
  if (!dryRun && (!journal.Open(runDir + kRestoreJournalName) || !journal.Begin(entries.size())))
    return Failed(report, "the restore journal cannot be written", journal.error());

  RestoreView view(dryRun);
  {
    // Only the entries inside the run's folders are acted on, their
    // temporary files included.
    std::vector<JournalEntry> inside;
    for (const JournalEntry& e : entries)
      if (InRunFolders(e.path, contents.folders)) inside.push_back(e);
    RemoveTempFiles(inside, runDir, runFolders, &view, &report);
  }

  bool anyLeft = record.anyLeft() || !contents.damaged.empty();
  // The files left so far (by PathKey): a backup of one of them is
  // kept. A file's changes come after its backup's in the journal, so they
  // are decided first.
  std::set<std::string> leftPaths;
  for (const auto& damaged : damagedPaths) leftPaths.insert(damaged.first);
  const PreRunCopies copies(entries);
  for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
    EntryReport r;
    r.number = e->number;
    r.action = e->action;
    r.path = e->path;
    if (const HandledEntry* handled = record.Find(e->number)) {
      r.earlier = true;
      r.fate = handled->restored() ? EntryFate::kRestored : EntryFate::kLeft;
      r.reason = handled->left;
      if (!handled->restored() && handled->left != LeftReason::kOutsideRunFolders) {
        leftPaths.insert(PathKey(e->path));
        PreRunState before;
        std::string copyName;
        r.preRunCopy = copies.Find(e->path, &before, &copyName) && Probe(runDir + copyName) == Presence::kFile;
        r.get = GetPlaceOf(runDir, contents, copies, e->path);
      }
      report.entries.push_back(r);
      continue;
    }
    PathNow now;
    RestoreDecision decision;
    FileError why;
    bool carried = true;
    JournalEntry at = *e;  // as acted on: its path under its folder, held
    FolderWalk walk;
    const auto damaged = damagedPaths.find(PathKey(e->path));
    if (damaged != damagedPaths.end()) {
      decision = LeftFor(LeftReason::kEntryDamaged);
      r.damagedLine = damaged->second;
    } else if (!InRunFolders(e->path, contents.folders)) {
      decision = LeftFor(LeftReason::kOutsideRunFolders);
    } else if (!e->backupOf.empty() && leftPaths.count(PathKey(e->backupOf)) != 0) {
      decision = LeftFor(LeftReason::kBackupOfLeftFile);
    } else {
      carried = DecideWhereChanged(runFolders, *e, runDir, view, &walk, &at, &now, &decision, &why);
    }
    if (carried && !dryRun) carried = Carry(at, runDir, now, &decision, &why);
    r.step = decision.step;
    if (!carried) {
      r.fate = EntryFate::kFailed;
      r.error = why.none() ? UnexplainedError() : why;
      report.entries.push_back(r);
      report.result = RestoreResult::kFailed;
      return report;
    }
    // A path left unlooked at keeps what the view has for it.
    const bool looked = decision.reason != LeftReason::kBackupOfLeftFile &&
                        decision.reason != LeftReason::kEntryDamaged &&
                        decision.reason != LeftReason::kOutsideRunFolders &&
                        decision.reason != LeftReason::kFolderChanged;
    if (looked) view.Assume(e->path, StateAfter(*e, decision, now));
    r.fate = decision.step == RestoreStep::kLeave ? EntryFate::kLeft : EntryFate::kRestored;
    r.reason = decision.reason;
    if (r.fate == EntryFate::kLeft && decision.reason != LeftReason::kOutsideRunFolders) {
      leftPaths.insert(PathKey(e->path));
      PreRunState before;
      std::string copyName;
      r.preRunCopy = copies.Find(e->path, &before, &copyName) && Probe(runDir + copyName) == Presence::kFile;
      r.get = GetPlaceOf(runDir, contents, copies, e->path);
    }
    anyLeft = anyLeft || r.fate == EntryFate::kLeft;
    report.entries.push_back(r);
    if (!dryRun && !journal.Handled(HandledEntry{e->number, decision.reason}))
      return Failed(report, "the restore journal cannot be written", journal.error());
  }
  if (dryRun && options.tryRights) {
    TryRights(report, runDir, &report.wouldFail);
    if (!report.wouldFail.empty()) {
      report.result = RestoreResult::kFailed;
      return report;
    }
  }
  if (!dryRun && !journal.End(anyLeft))
    return Failed(report, "the restore journal cannot be written", journal.error());
  // The end line is on the disk: a close that fails after it takes nothing
  // back.
  if (!dryRun) journal.Close();
  report.result = anyLeft ? RestoreResult::kPartial : RestoreResult::kDone;
  return report;
}
