#include "fileservices/run_restore.h"

#include <set>

#include "fileservices/file_ops.h"
#include "fileservices/file_stream.h"
#include "fileservices/flag_and_time.h"
#include "fileservices/folder_search.h"
#include "fileservices/path_rules.h"
#include "fileservices/run_store.h"
#include "platform/case_fold.h"
#include "platform/fileapi.h"
#include "platform/temp_names.h"

namespace {

RestoreDecision LeftFor(LeftReason reason) { return RestoreDecision{RestoreStep::kLeave, reason}; }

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

// Writes the pre-run copy back in the file's place through a replacement
// file beside it, with before's flag and time: the file is its new self
// until the rename, its old self after. The copy is read whole and checked
// again: what was checked when deciding may have changed since.
bool WriteBack(const JournalEntry& e, const std::string& runDir, const PathNow& now, RestoreDecision* d,
               FileError* error) {
  std::string bytes;
  switch (ReadWholeFile(runDir + e.copyName, &bytes, error)) {
    case WholeFileRead::kRead: break;
    case WholeFileRead::kMissing: *d = LeftFor(LeftReason::kCopyMissing); return true;
    case WholeFileRead::kFailed: return false;
  }
  if (HashBytes(bytes) != e.before.hash) {
    *d = LeftFor(LeftReason::kCopyChanged);
    return true;
  }
  if (now.kind == PathNow::Kind::kFile && !SetAside(e, runDir, now, error)) return false;
  // A read-only file is not replaced.
  if (now.kind == PathNow::Kind::kFile && now.readOnly) {
    const FileStatus cleared = ClearReadOnly(e.path);
    if (!cleared) {
      *error = cleared.error;
      return false;
    }
  }
  ReplacementFile out;
  ReplacementFile::CommitOptions options;
  options.replaceExisting = true;
  options.readOnly = e.before.readOnly;
  options.lastWriteTime = e.before.lastWriteTime;
  if (out.Begin(e.path) && out.Write(bytes.data(), bytes.size()) && out.Commit(options)) return true;
  *error = out.error().none() ? UnexplainedError() : out.error();
  return false;
}

// Carries out the decision. A folder that is not empty after all is left;
// false, with `error`, when an operation fails.
bool Carry(const JournalEntry& e, const std::string& runDir, const PathNow& now, RestoreDecision* d,
           FileError* error) {
  FileStatus status;
  switch (d->step) {
    case RestoreStep::kNothing:
    case RestoreStep::kLeave: return true;
    case RestoreStep::kWriteCopy: return WriteBack(e, runDir, now, d, error);
    case RestoreStep::kSetFlagAndTime:
      status = SetFlagAndTime(e.path, e.before.readOnly, e.before.lastWriteTime);
      break;
    case RestoreStep::kRemoveFile:
      if (now.kind == PathNow::Kind::kFile && !SetAside(e, runDir, now, error)) return false;
      if (now.readOnly) status = ClearReadOnly(e.path);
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
  *error = status.error;
  return status.ok();
}

std::string Folded(std::string text) {
  for (char& c : text) c = plat::FoldCase(c == '/' ? '\\' : c);
  return text;
}

// The folders the run wrote in: those of its entries' files, the folders
// it made, and the run folder.
std::vector<std::string> FoldersOf(const std::vector<JournalEntry>& entries, const std::string& runDir) {
  std::vector<std::string> folders;
  std::set<std::string> seen;
  auto add = [&](const std::string& folder) {
    if (!folder.empty() && seen.insert(Folded(folder)).second) folders.push_back(folder);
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
void RemoveTempFiles(const std::vector<JournalEntry>& entries, const std::string& runDir, RestoreView* view,
                     RestoreReport* report) {
  const std::string pattern = std::string(plat::kTempPrefix) + "*";
  for (const std::string& folder : FoldersOf(entries, runDir)) {
    FolderSearch search(folder + pattern, pattern);
    while (search.Next()) {
      // The pattern matches "~kelmtmp" too: the name itself tells.
      if (search.isFolder() || !plat::IsTempName(search.name())) continue;
      const std::string path = folder + search.name();
      if (!view->dryRun()) {
        ClearReadOnly(path);
        if (!RemoveFile(path)) continue;
      }
      view->Assume(path, PathNow{});
      report->tempFilesRemoved.push_back(path);
    }
  }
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

RestoreReport RestoreRun(const std::string& runDir, const RestoreOptions& options) {
  RestoreReport report;
  std::vector<JournalEntry> entries;
  FileError error;
  std::string problem;
  // A run stopped before its journal's first line changed nothing.
  switch (ReadJournal(runDir + kJournalName, &entries, &error, &problem)) {
    case JournalRead::kRead:
    case JournalRead::kMissing: break;
    case JournalRead::kFailed: return Failed(report, "the run's journal cannot be read", error);
    case JournalRead::kDamaged: return Failed(report, "the run's journal is damaged: " + problem, error);
  }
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
  RemoveTempFiles(entries, runDir, &view, &report);

  bool anyLeft = record.anyLeft();
  for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
    EntryReport r;
    r.number = e->number;
    r.action = e->action;
    r.path = e->path;
    if (const HandledEntry* handled = record.Find(e->number)) {
      r.earlier = true;
      r.fate = handled->restored() ? EntryFate::kRestored : EntryFate::kLeft;
      r.reason = handled->left;
      report.entries.push_back(r);
      continue;
    }
    PathNow now;
    RestoreDecision decision;
    FileError why;
    bool carried = DecideEntry(*e, runDir, view, &now, &decision, &why);
    if (carried && !dryRun) carried = Carry(*e, runDir, now, &decision, &why);
    r.step = decision.step;
    if (!carried) {
      r.fate = EntryFate::kFailed;
      r.error = why.none() ? UnexplainedError() : why;
      report.entries.push_back(r);
      report.result = RestoreResult::kFailed;
      return report;
    }
    view.Assume(e->path, StateAfter(*e, decision, now));
    r.fate = decision.step == RestoreStep::kLeave ? EntryFate::kLeft : EntryFate::kRestored;
    r.reason = decision.reason;
    anyLeft = anyLeft || r.fate == EntryFate::kLeft;
    report.entries.push_back(r);
    if (!dryRun && !journal.Handled(HandledEntry{e->number, decision.reason}))
      return Failed(report, "the restore journal cannot be written", journal.error());
  }
  if (!dryRun && !journal.End(anyLeft))
    return Failed(report, "the restore journal cannot be written", journal.error());
  // The end line is on the disk: a close that fails after it takes nothing
  // back.
  if (!dryRun) journal.Close();
  report.result = anyLeft ? RestoreResult::kPartial : RestoreResult::kDone;
  return report;
}
