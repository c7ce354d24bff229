#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "restoretool/history_commands.h"
#include "record/words.h"
#include "restoretool/json_text.h"
#include "record/block_lines.h"
#include "record/log_line.h"
#include "record/outcome_words.h"
#include "restoretool/made_elsewhere.h"
#include "restoretool/restore_command.h"
#include "record/result_record.h"
#include "restoretool/run_history.h"
#include "restoretool/staged_again.h"
#include "fileio/file_ops.h"
#include "fileio/path_rules.h"
#include "restore/run_restore.h"

namespace {

// What is shown of one run: its folder (when it has one) and its block.
struct ShownRun {
  const KeptRun* kept = nullptr;
  const LogBlock* block = nullptr;  // the folder's copy, else the log's block
  std::uint32_t run = 0;
  std::string started;
  // Its journal's folders and entries, when it has a folder: read once, for
  // the entries shown and for where `get` would act, with their pre-run
  // copies found once.
  JournalContents journal;
  std::unique_ptr<PreRunCopies> copies;
  StagedAgain again;  // the update its restore staged again
};

// The run asked for, or the newest: a log block numbered above the newest
// folder is a run that changed nothing.
bool ChooseShown(const RunHistory& h, const std::string& asked, ShownRun* shown) {
  const KeptRun* kept = nullptr;
  const LogBlock* block = nullptr;
  if (!asked.empty()) {
    kept = FindKeptRun(h, asked);
    if (!kept && asked.size() <= 9 && asked.find_first_not_of("0123456789") == std::string::npos) {
      const auto number = static_cast<std::uint32_t>(std::stoul(asked));
      // Older than the oldest run folder read, while some were not: its
      // folder may be among those, so it is not shown as a run without one.
      const bool mayBeUnread = h.runFolders > h.kept.size() && number < h.kept.back().folder.runNumber;
      if (!mayBeUnread) block = FindLoggedRun(h, number);
    }
  } else {
    const std::uint32_t newest = h.kept.empty() ? 0 : h.kept[0].folder.runNumber;
    if (!h.logged.empty() && h.logged.back().runNumber() > newest) block = &h.logged.back();
    else if (!h.kept.empty()) kept = &h.kept[0];
  }
  if (kept) {
    shown->kept = kept;
    shown->run = kept->folder.runNumber;
    shown->started = kept->started;
    shown->block = kept->logRead ? &kept->log : FindLoggedRun(h, kept->folder.runNumber);
    if (kept->logRead && !kept->log.ended()) {
      const LogBlock* logged = FindLoggedRun(h, kept->folder.runNumber);
      if (logged && logged->ended()) shown->block = logged;
    }
    return true;
  }
  if (!block) return false;
  shown->block = block;
  shown->run = block->runNumber();
  shown->started = block->startLine().stamp;
  return true;
}

// Whether each entry can be put back, by number: "unchanged_since" (it
// can), "as_before" (nothing to put back), "changed_since", "copy_missing",
// "copy_changed", "restored" (by a restore), or "unknown" (its file cannot
// be read; `error` says why).
struct EntryNow {
  std::string word;
  std::string error;
};

std::map<std::uint64_t, EntryNow> EntriesNow(const KeptRun& run, std::string* problem) {
  std::map<std::uint64_t, EntryNow> now;
  const RestoreReport report = RestoreRun(run.dir, RestoreOptions{true, false, {}});
  if (report.alreadyEnded) {
    RestoreRecord record;
    FileError error;
    std::string why;
    ReadRestoreJournal(run.dir + kRestoreJournalName, &record, &error, &why);
    for (const HandledEntry& e : record.handled)
      now[e.number] = {e.restored() ? kNowRestored : LeftReasonWord(e.left), ""};
    return now;
  }
  if (!report.failure.empty()) *problem = report.failure;
  for (const EntryReport& e : report.entries) {
    EntryNow n;
    if (e.fate == EntryFate::kFailed) n = {kUnknown, ErrorText(e.error)};
    else if (e.fate == EntryFate::kLeft) n.word = LeftReasonWord(e.reason);
    else if (e.earlier) n.word = kNowRestored;
    else n.word = e.step == RestoreStep::kNothing ? kNowAsBefore : kNowUnchangedSince;
    now[e.number] = n;
  }
  return now;
}

// The block's merged line of the file.
bool LoggedMergeOf(const LogBlock* block, const std::string& path, OutcomeLine* merged) {
  if (!block) return false;
  for (const LogRecord& record : block->lines)
    if (ParseLine(record, merged) && merged->merge && PathKey(merged->path) == PathKey(path)) return true;
  return false;
}

// A change that may come of a merge: a merge into the user's file, or the
// first install of a shipped file that the legacy database's records were
// merged into first (the migration).
bool HasMerge(JournalAction action) { return action == JournalAction::kMerged || action == JournalAction::kInstalled; }

// The block's waits lines whose shipped file is still there.
std::vector<const LogRecord*> StillWaiting(const LogBlock* block) {
  std::vector<const LogRecord*> waiting;
  if (!block) return waiting;
  for (const LogRecord& record : block->lines) {
    if (record.event != kEventWaits) continue;
    OutcomeLine line;
    const std::string shipped = ParseLine(record, &line) ? line.shipped : "";
    if (shipped.empty() || Probe(shipped) == Presence::kFile) waiting.push_back(&record);
  }
  return waiting;
}

// A merge as show gives it: from the run's record, with every name, else
// from its line in the log block, with the names the line lists.
struct ShownMerge {
  std::string from;
  LoggedMerge merge;
  // Each list of the records the merge replaced or dropped names every
  // record its count counts (the carried ones, all in the user's file, are
  // named as the log names them).
  bool Complete() const {
    return static_cast<std::int64_t>(merge.superseded.size()) == merge.counts.superseded &&
           static_cast<std::int64_t>(merge.differing.size()) == merge.counts.differing &&
           static_cast<std::int64_t>(merge.dropped.size()) == merge.counts.dropped;
  }
};

bool RecordedMergeOf(const ShownRun& shown, const JournalEntry& e, ShownMerge* m) {
  const RecordedMerge* recorded = shown.kept && shown.kept->recordRead == ResultRecordRead::kRead
                                      ? FindRecordedMerge(shown.kept->record, e.path)
                                      : nullptr;
  if (!recorded) return false;
  *m = ShownMerge{recorded->from, LoggedMerge{recorded->counts, recorded->carried, recorded->superseded,
                                              recorded->differing, recorded->dropped}};
  return true;
}

bool LoggedMergeOf(const ShownRun& shown, const JournalEntry& e, ShownMerge* m) {
  OutcomeLine merged;
  if (!LoggedMergeOf(shown.block, e.path, &merged)) return false;
  *m = ShownMerge{merged.from, *merged.merge};
  return true;
}

// The merge of the entry: the record's, else the log's; with `logFirst`,
// the log's line as it was written, else the record's.
bool FindMerge(const ShownRun& shown, const JournalEntry& e, bool logFirst, ShownMerge* m) {
  if (!HasMerge(e.action)) return false;
  if (logFirst) return LoggedMergeOf(shown, e, m) || RecordedMergeOf(shown, e, m);
  return RecordedMergeOf(shown, e, m) || LoggedMergeOf(shown, e, m);
}

// The command that hands back the entry's file as it was before the run,
// for every change with a pre-run copy, whether a restore would put it back
// or not: "" when there is no pre-run copy, or it is gone or no longer
// holds its bytes.
std::string GetText(const ShownRun& shown, const JournalEntry& e, const std::string& now) {
  if (!shown.kept || !shown.copies || e.copyName.empty()) return "";
  for (const char* word : {LeftReasonWord(LeftReason::kCopyMissing), LeftReasonWord(LeftReason::kCopyChanged)})
    if (now == word) return "";
  // Only where `get` would act, as it decides.
  return GetOfferText(shown.kept->folder.name, e.path, GetPlaceOf(shown.kept->dir, shown.journal, *shown.copies, e.path));
}

std::string Body(const LogRecord& record) {
  RunLogLine line(LocalTime{}, record.event.c_str());
  for (const auto& [key, value] : record.fields) line.Field(key.c_str(), value);
  return line.body();
}

std::string RunState(const ShownRun& shown) {
  if (shown.kept) return KeptRunState(*shown.kept);
  return shown.block && shown.block->ended() ? kRunFinished : kRunInterrupted;
}

std::string ResultOf(const ShownRun& shown) {
  if (shown.kept && shown.kept->recordRead == ResultRecordRead::kRead) return shown.kept->record.result.result;
  return shown.block ? EndOf(*shown.block).result : "";
}

void ShowPlain(const ShownRun& shown, const std::map<std::uint64_t, EntryNow>& now, const std::string& problem,
               const ToolOutput& out) {
  if (shown.kept && shown.kept->place.elsewhere()) {
    RunLogLine elsewhere(LocalTime{}, kEventMadeElsewhere);
    elsewhere.Field(kKeyRun, static_cast<std::int64_t>(shown.run));
    out(AddMadeElsewhere(elsewhere, shown.kept->place).body());
  }
  RunLogLine head(LocalTime{}, kEventRun);
  head.Field(kKeyRun, static_cast<std::int64_t>(shown.run)).Field(kKeyStarted, shown.started);
  head.Field(kKeyArgs, shown.block ? StartOf(*shown.block).args : "");
  head.Field(kKeyState, RunState(shown));
  if (!ResultOf(shown).empty()) head.Field(kKeyResult, ResultOf(shown));
  AddStagedAgain(head, shown.again);
  if (shown.kept) head.Field(kKeyFolder, shown.kept->dir);
  else head.Field(kKeyNote, "the run changed nothing: it has no run folder");
  out(head.body());
  if (shown.kept && !shown.kept->journalProblem.empty())
    out(RunLogLine(LocalTime{}, kEventJournal).Field(kKeyProblem, shown.kept->journalProblem).body());
  else if (!problem.empty())
    out(RunLogLine(LocalTime{}, kEventJournal).Field(kKeyProblem, problem).body());
  if (shown.kept) {
    for (const RunFolderUse& f : shown.kept->folders)
      out(RunLogLine(LocalTime{}, kEventFolder).Field(kKeyWhat, f.what).Field(kKeyPath, f.path).body());
    for (const JournalEntry& e : shown.journal.entries) {
      RunLogLine line(LocalTime{}, ChangeWord(e.action));
      line.Field(kKeyPath, e.path);
      // The log's line as it was written; the record when the log has none.
      ShownMerge merge;
      if (FindMerge(shown, e, true, &merge)) {
        if (!merge.from.empty()) line.Field(kKeyFrom, merge.from);
        AddMergeFields(line, merge.merge);
      }
      if (!e.copyName.empty()) line.Field(kKeyCopy, shown.kept->dir + e.copyName);
      const auto found = now.find(e.number);
      const std::string nowWord = found == now.end() ? std::string(kNowNotReached) : found->second.word;
      line.Field(kKeyNow, nowWord);
      if (found != now.end() && !found->second.error.empty()) line.Field(kKeyErrorText, found->second.error);
      const std::string get = GetText(shown, e, nowWord);
      if (!get.empty()) line.Field(kKeyGet, get);
      out(line.body());
    }
  }
  for (const LogRecord* waits : StillWaiting(shown.block)) out(Body(*waits));
}

void ShowJson(const ShownRun& shown, const std::map<std::uint64_t, EntryNow>& now, const std::string& problem,
              const ToolOutput& out) {
  std::vector<std::string> changes;
  if (shown.kept) {
    for (const JournalEntry& e : shown.journal.entries) {
      JsonObject c;
      c.Number(kKeyEntry, static_cast<std::int64_t>(e.number)).Text(kKeyAction, ChangeWord(e.action));
      c.Text(kKeyPath, e.path);
      if (e.copyName.empty()) c.Null(kKeyCopy);
      else c.Text(kKeyCopy, shown.kept->dir + e.copyName);
      const auto found = now.find(e.number);
      const std::string nowWord = found == now.end() ? std::string(kNowNotReached) : found->second.word;
      c.Text(kKeyNow, nowWord);
      c.Text(kKeyErrorText, found == now.end() ? std::string() : found->second.error);
      const std::string get = GetText(shown, e, nowWord);
      if (get.empty()) c.Null(kKeyGet);
      else c.Text(kKeyGet, get);
      ShownMerge merge;
      if (FindMerge(shown, e, false, &merge)) {
        JsonObject m;
        m.Text(kKeyFrom, merge.from);
        for (const MergeCountKey& count : kMergeCountKeys) m.Number(count.key, merge.merge.counts.*count.count);
        const std::pair<const char*, const std::vector<std::string>*> lists[] = {
            {kKeyCarriedNames, &merge.merge.carried}, {kKeySupersededNames, &merge.merge.superseded},
            {kKeyDifferingNames, &merge.merge.differing}, {kKeyDroppedNames, &merge.merge.dropped}};
        for (const auto& [key, list] : lists) {
          std::vector<std::string> names;
          for (const std::string& name : *list) names.push_back(JsonString(name));
          m.Raw(key, JsonArray(names));
        }
        m.Flag("names_complete", merge.Complete());
        c.Raw("merge", m.text());
      }
      changes.push_back(c.text());
    }
  }
  std::vector<std::string> waiting;
  for (const LogRecord* w : StillWaiting(shown.block)) waiting.push_back(LogFieldsJson(*w));
  JsonObject o;
  o.Number("schema", kShowJsonSchema).Text("command", "show").Number(kKeyRun, shown.run);
  o.Text(kKeyFolder, shown.kept ? shown.kept->dir : "").Text(kKeyStarted, shown.started);
  o.Text(kKeyArgs, shown.block ? StartOf(*shown.block).args : "");
  o.Text(kKeyState, RunState(shown)).Text(kKeyResult, ResultOf(shown));
  o.Text("journal_problem", shown.kept && !shown.kept->journalProblem.empty() ? shown.kept->journalProblem : problem);
  const bool elsewhere = shown.kept && shown.kept->place.elsewhere();
  o.Flag(kEventMadeElsewhere, elsewhere).Text(kKeyMadeIn, shown.kept ? shown.kept->place.madeIn : "");
  o.Text(kKeyHere, shown.kept ? shown.kept->place.here : "");
  o.Text("elsewhere_note", elsewhere ? MadeElsewhereNote(shown.kept->place) : "");
  AddStagedAgain(o, shown.again);
  std::vector<std::string> folders;
  if (shown.kept) {
    for (const RunFolderUse& f : shown.kept->folders) {
      JsonObject fo;
      fo.Text(kKeyWhat, f.what).Text(kKeyPath, f.path);
      folders.push_back(fo.text());
    }
  }
  o.Raw("folders", JsonArray(folders));
  {
    // A long run's changes are held no more than twice at once.
    const std::string changesText = JsonArray(changes);
    std::vector<std::string>().swap(changes);
    o.Raw(kKeyChanges, changesText);
  }
  o.Raw(kKeyWaiting, JsonArray(waiting));
  out(o.text());
}

}  // namespace

int ShowCommand(const ToolArguments& a, const ToolOutput& out) {
  RunLock lock;
  if (AnotherProgramAtWork(a, "show", &lock, out)) return kToolAtWork;
  const RunHistory history = ReadRunHistory(a.programDir);
  const std::string asked = a.operands.empty() ? std::string() : a.operands[0];
  ShownRun shown;
  if (!ChooseShown(history, asked, &shown)) {
    const std::string notRead = RunFoldersNotRead(history.runFolders);
    const std::string note = asked.empty()     ? "no runs: none is recorded in " + a.programDir
                             : notRead.empty() ? "there is no run " + asked
                                               : "there is no run " + asked + " among those read: " + notRead;
    // Asked for JSON, the answer is JSON whatever it says.
    if (a.flags.count("--json"))
      out(JsonObject().Number("schema", kShowJsonSchema).Text("command", "show").Null(kKeyRun).Text(kKeyNote, note).text());
    else
      out(note);
    return kToolNothing;
  }
  if (shown.kept) {
    shown.journal.entries = ReadKeptRunEntries(*shown.kept);
    shown.journal.folders = shown.kept->folders;
    shown.journal.foldersProblem = shown.kept->foldersProblem;
    shown.copies = std::make_unique<PreRunCopies>(shown.journal.entries);
    shown.again = StagedAgainOf(history, *shown.kept);
  }
  std::string problem;
  std::map<std::uint64_t, EntryNow> now;
  // A run made in another installation: its paths are that one's files,
  // which are not looked at.
  const bool elsewhere = shown.kept && shown.kept->place.elsewhere();
  if (shown.kept && !elsewhere) now = EntriesNow(*shown.kept, &problem);
  if (a.flags.count("--json")) ShowJson(shown, now, problem, out);
  else ShowPlain(shown, now, problem, out);
  return kToolDone;
}
