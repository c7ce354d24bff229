/*
 * Works out whether a run's restore has put its staged files back, and writes the answer to a log
 * line or a JSON object. StagedAgainOf fills the count and, when that is above 0, the command; the
 * two AddStagedAgain overloads print the pair.
 */
#include "restoretool/staged_again.h"

#include "record/block_lines.h"
#include "record/log_line.h"
#include "restoretool/json_text.h"
#include "record/words.h"
#include "journal/run_store.h"
#include "restore/restore_journal.h"

std::string RedoCommandOf(const KeptRun& run) {
  if (!run.logRead) return std::string();
  const std::string args = StartOf(run.log).args;
  return std::string(kConvertToolName) + (args.empty() ? "" : " " + args);
}

StagedAgain StagedAgainOf(const RunHistory& history, const KeptRun& run) {
  StagedAgain again;
  const auto kept = run.changes.find(JournalAction::kStagedKept);
  if (!run.folder.ended() || kept == run.changes.end() || kept->second == 0) return again;
  // One newer run whose restore has not ended is enough to give up, since it may have taken the
  // same files since.
  for (const KeptRun& newer : history.kept)
    if (newer.folder.runNumber > run.folder.runNumber && !newer.folder.ended()) return again;
  RestoreRecord record;
  FileError error;
  std::string problem;
  if (ReadRestoreJournal(run.dir + kRestoreJournalName, &record, &error, &problem) != JournalRead::kRead)
    return again;
  for (const JournalEntry& e : ReadKeptRunEntries(run)) {
    if (e.action != JournalAction::kStagedKept) continue;
    // The restore journal is matched by entry number; an entry it lacks, or holds as not restored,
    // adds nothing to the count.
    const HandledEntry* handled = record.Find(e.number);
    if (handled && handled->restored()) ++again.files;
  }
  if (again.files > 0) again.redo = RedoCommandOf(run);
  return again;
}

void AddStagedAgain(RunLogLine& line, const StagedAgain& again) {
  if (again.files == 0) return;
  line.Field(kKeyStagedAgain, again.files);
  if (!again.redo.empty()) line.Field(kKeyRedo, again.redo);
}

void AddStagedAgain(JsonObject& o, const StagedAgain& again) {
  o.Number(kKeyStagedAgain, again.files).Text(kKeyRedo, again.redo);
}
