#include "restore/run_restore.h"

#include <map>
#include <set>
#include <vector>

#include "fileio/file_ops.h"
#include "fileio/file_stream.h"
#include "fileio/folder_search.h"
#include "fileio/path_rules.h"
#include "journal/run_folders.h"
#include "journal/run_store.h"
#include "record/words.h"
#include "platform/temp_names.h"
#include "restore/restore_files.h"

namespace {

RestoreDecision LeftFor(LeftReason reason) { return RestoreDecision{RestoreStep::kLeave, reason}; }

// Carries out the decision through the door; `d` becomes a leave when the
// door left the path. False, with `error`, when an operation fails.
bool Carry(RestoreFiles& files, const JournalEntry& e, const Reached& at, const PathNow& now, RestoreDecision* d,
           FileError* error) {
  DoorResult result;
  switch (d->step) {
    case RestoreStep::kNothing:
    case RestoreStep::kLeave: return true;
    case RestoreStep::kWriteCopy:
      result = e.action == JournalAction::kStagedKept ? files.ReturnStaged(e, at) : files.WriteBack(e, at, now);
      break;
    case RestoreStep::kSetFlagAndTime: result = files.PutBackFlags(e, at, now); break;
    case RestoreStep::kRemoveFile: result = files.RemoveMadeFile(e, at, now); break;
    case RestoreStep::kRemoveFolder: result = files.RemoveMadeFolder(at); break;
  }
  if (!result.ok) {
    *error = result.error;
    return false;
  }
  if (result.left != LeftReason::kNone) *d = LeftFor(result.left);
  return true;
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
void RemoveTempFiles(RestoreFiles& files, const std::vector<JournalEntry>& entries, const std::string& runDir,
                     RestoreView* view, RestoreReport* report) {
  const std::string pattern = std::string(plat::kTempPrefix) + "*";
  for (const std::string& folder : FoldersOf(entries, runDir)) {
    // A user's folder only as the run had it, held while it is searched.
    Reached reached;
    FileError why;
    const bool own = folder == runDir;
    if (!own && files.ReachFolder(folder, &reached, &why) != Reach::kReached) continue;
    const std::string at = own ? runDir : reached.at();
    FolderSearch search(at + pattern, pattern);
    while (search.Next()) {
      // The pattern matches "~kelmtmp" too: the name itself tells, and
      // only the program's own names (a user's "~kelmtmp.notes.txt" stays).
      if (search.isFolder() || !plat::IsOwnTempName(search.name())) continue;
      const std::string path = folder + search.name();
      if (!view->dryRun() && !files.RemoveOwnTemporaryFile(own ? nullptr : &reached, search.name())) continue;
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
  for (const EntryReport& r : report.entries) {
    if (r.earlier || r.fate != EntryFate::kRestored || r.step == RestoreStep::kNothing) continue;
    // A staging folder the restore would make is made in the program folder.
    const std::string folder = WithoutTrailingSeparators(FolderPart(r.path));
    const bool made = Probe(folder) == Presence::kMissing;
    attempt(made ? folder : r.path);
  }
}

// Decides the entry where its change was made: under its run folder, held
// and checked to be the one the run recorded, reached without a link on
// the way (run_folders.h), through the door. `reached` holds the folder;
// `at` gets the entry as the restore looks at it, its path under the held
// folder. A folder that is another one now, or a link on the way, leaves
// the entry; a folder gone leaves only an entry that would change
// something.
bool DecideWhereChanged(RestoreFiles& files, const JournalEntry& e, const std::string& runDir,
                        const RestoreView& view, Reached* reached, JournalEntry* at, PathNow* now,
                        RestoreDecision* d, FileError* error, bool mayMakeStaging = true) {
  switch (files.ReachChange(e.path, reached, error)) {
    case Reach::kReached: break;
    case Reach::kFolderChanged: *d = LeftFor(LeftReason::kFolderChanged); return true;
    case Reach::kIsLink:
      now->kind = PathNow::Kind::kLink;
      *d = LeftFor(LeftReason::kIsLink);
      return true;
    case Reach::kMissing:
      // A dry run looks where an entry before it would have put a file.
      if (view.dryRun() && view.Assumes(e.path)) return DecideEntry(*at, runDir, view, now, d, error);
      // A staged file the run kept goes back into its staging folder, made
      // again when the copy is there to go in it (restore_files.h, R7); a
      // dry run looks as if it were made.
      if (mayMakeStaging && e.action == JournalAction::kStagedKept && !e.copyName.empty() &&
          Probe(runDir + e.copyName) == Presence::kFile) {
        if (view.dryRun()) return DecideEntry(*at, runDir, view, now, d, error);
        const DoorResult made = files.MakeStagingFolder(FolderPart(e.path));
        if (!made.ok) {
          *error = made.error;
          return false;
        }
        if (made.left == LeftReason::kNone) return DecideWhereChanged(files, e, runDir, view, reached, at, now, d, error, false);
      }
      *now = PathNow{};
      *d = DecideByPath(e, *now);
      if (d->step != RestoreStep::kNothing) *d = LeftFor(LeftReason::kFolderChanged);
      return true;
    case Reach::kFailed: return false;
  }
  // A dry run changes nothing: it looks by the journal's path, where its
  // view keeps what the entries before would have left.
  if (!view.dryRun()) at->path = reached->at();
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
    case RestoreResult::kDone: return kRestoreDone;
    case RestoreResult::kPartial: return kRestorePartial;
    case RestoreResult::kFailed: return kRestoreFailed;
  }
  return kUnknown;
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
  RestoreFiles files(runDir, contents);
  Reached to;
  switch (files.ReachHandBack(path, givenTo, named, &to, error)) {
    case GetTarget::kReached: break;
    case GetTarget::kNone: return HandBack::kNoCopy;
    case GetTarget::kNamedOnly: return HandBack::kNamedOnly;
    case GetTarget::kRefused: return HandBack::kTargetRefused;
    case GetTarget::kFailed: return HandBack::kFailed;
  }
  switch (files.WriteHandBack(copyName, before, to, error)) {
    case HandBackWrite::kWritten: return HandBack::kWritten;
    case HandBackWrite::kCopyChanged: return HandBack::kCopyChanged;
    case HandBackWrite::kCopyMissing: return HandBack::kNoCopy;
    case HandBackWrite::kThere: return HandBack::kTargetThere;
    case HandBackWrite::kFailed: break;
  }
  return HandBack::kFailed;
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
  MovedJournal moved;
  if (!options.moves.empty()) {
    const std::string problem = MapMovedJournal(options.moves, ProgramDirOfRunFolder(runDir),
                                                report.place.elsewhere(), &contents, &moved);
    if (!problem.empty()) {
      report.movesRefused = true;
      return Failed(report, problem, FileError{});
    }
    report.mapped = moved.mapped;
  } else if (report.place.elsewhere()) {
    return Failed(report, "the run was made in " + report.place.madeIn + ", not in " + report.place.here,
                  FileError{});
  }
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
  RestoreFiles files(runDir, contents);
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
      if (InRunFolders(e.path, contents.folders) && moved.unmapped.count(e.number) == 0) inside.push_back(e);
    RemoveTempFiles(files, inside, runDir, &view, &report);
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
      if (handled->restored() && e->action == JournalAction::kStagedKept) ++report.stagedBack;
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
    Reached reached;
    const auto damaged = damagedPaths.find(PathKey(e->path));
    if (damaged != damagedPaths.end()) {
      decision = LeftFor(LeftReason::kEntryDamaged);
      r.damagedLine = damaged->second;
    } else if (!InRunFolders(e->path, contents.folders) || moved.unmapped.count(e->number) != 0) {
      decision = LeftFor(LeftReason::kOutsideRunFolders);
    } else if (!e->backupOf.empty() && leftPaths.count(PathKey(e->backupOf)) != 0) {
      decision = LeftFor(LeftReason::kBackupOfLeftFile);
    } else {
      carried = DecideWhereChanged(files, *e, runDir, view, &reached, &at, &now, &decision, &why);
    }
    if (carried && !dryRun) carried = Carry(files, at, reached, now, &decision, &why);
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
    if (r.fate == EntryFate::kRestored && e->action == JournalAction::kStagedKept) ++report.stagedBack;
    r.reason = decision.reason;
    if (r.fate == EntryFate::kLeft && decision.reason != LeftReason::kOutsideRunFolders) {
      leftPaths.insert(PathKey(e->path));
      PreRunState before;
      std::string copyName;
      r.preRunCopy = copies.Find(e->path, &before, &copyName) && Probe(runDir + copyName) == Presence::kFile;
      r.get = GetPlaceOf(runDir, contents, copies, e->path);
    }
    // A newer staged file kept in place of the run's is no file left
    // undone: the user's files are as before.
    anyLeft = anyLeft || (r.fate == EntryFate::kLeft && r.reason != LeftReason::kStagedThere);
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
