// kelmdbrestore take RUN PATH NAME...: the records' values from RUN's
// pre-run copy of PATH put back into PATH as it is now, judged record by
// record (restoretool/record_take.h). The change is a run of its own,
// through the run's door to a user's file (journal/user_files.h): under the
// lock, entered in a run folder's journal with its pre-run copy, the backup
// the merge makes beside the file, the new content built beside it and
// renamed into place, and a log block; so a restore puts it back.
#include "restoretool/take_command.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fileio/clock.h"
#include "fileio/file_ops.h"
#include "fileio/file_stream.h"
#include "fileio/full_path.h"
#include "fileio/path_rules.h"
#include "formats/record_bytes.h"
#include "journal/run_journal.h"
#include "journal/run_store.h"
#include "journal/user_files.h"
#include "record/block_lines.h"
#include "record/log_file.h"
#include "record/log_line.h"
#include "record/result_record.h"
#include "record/words.h"
#include "restore/pre_run_copies.h"
#include "restoretool/file_as_left.h"
#include "restoretool/history_commands.h"
#include "restoretool/record_take.h"
#include "restoretool/run_history.h"
#include "restoretool/runs_folder_trust.h"

namespace {

const char* ReasonOf(RecordTakeFate fate) {
  switch (fate) {
    case RecordTakeFate::kTaken: return "";
    case RecordTakeFate::kAsBefore: return kTakeAsBefore;
    case RecordTakeFate::kChangedSince: return kTakeChangedSince;
    case RecordTakeFate::kAfterNotKept: return kTakeAfterNotKept;
  }
  return kUnknown;
}

std::string NoteOf(RecordTakeFate fate, const std::string& runText) {
  switch (fate) {
    case RecordTakeFate::kTaken: return "";
    case RecordTakeFate::kAsBefore: return "it holds its values from before " + runText + " already";
    case RecordTakeFate::kChangedSince:
      return "it was changed since " + runText + ": left as it is (give --as NEWNAME to add the old record beside it)";
    case RecordTakeFate::kAfterNotKept:
      return "the file has changed since " + runText +
             " and no kept copy holds it as the run left it: left as it is (give --as NEWNAME to add the old record "
             "beside it)";
  }
  return "";
}

// The backup the run made of `path` (the merge's: ".BAK", or "_Backup.fil"
// beside an old copy of the reference database), else the merge's usual
// name for it, the path with its last three characters "BAK".
std::string BackupPathOf(const std::vector<JournalEntry>& entries, const std::string& path) {
  for (const JournalEntry& e : entries)
    if (e.action == JournalAction::kBackupWritten && PathKey(e.backupOf) == PathKey(path)) return e.path;
  return path.substr(0, path.size() - 3) + "BAK";
}

// What became of the write.
struct Written {
  FileError error;               // none when the file holds the new bytes
  bool changedMeanwhile = false;  // the file changed after it was judged: nothing written
};

// Puts `bytes` in the place of the user's file `path`, which held `was`
// when its records were judged, through the run's door: its backup copied
// beside `backup` (the one read of the file, which must still be `was`), the
// new content complete beside the file, both entered in the journal, then
// the backup and the file renamed into place.
Written WriteThroughTheDoor(RunJournal& journal, const std::string& path, const std::string& backup,
                            const std::string& was, const std::string& bytes) {
  Written w;
  UserFiles files(journal);
  if (const FileStatus normal = files.MakeNormal(path); !normal) {
    w.error = normal.error;
    return w;
  }
  JournaledCopy copy(files);
  std::string seen;
  const FileStatus prepared = copy.Prepare(path, backup, [&](const void* data, std::size_t size) {
    seen.append(static_cast<const char*>(data), size);
  });
  if (!prepared) {
    w.error = prepared.error;
    return w;
  }
  if (seen != was) {
    copy.Abandon();
    w.changedMeanwhile = true;
    return w;
  }
  ReplacementFile built;
  if (!built.Begin(path)) {
    copy.Abandon();
    w.error = built.error();
    return w;
  }
  files.HashForJournal(built);
  if (!built.Write(bytes.data(), bytes.size())) {
    w.error = built.error();
    built.Abandon();
    copy.Abandon();
    return w;
  }
  if (const FileStatus normal = files.MakeNormal(backup); !normal) {
    built.Abandon();
    copy.Abandon();
    w.error = normal.error;
    return w;
  }
  const PairCommit pair = files.CommitWithBackup(copy, built, ReplacementFile::CommitOptions{}, JournalAction::kReplaced);
  if (!pair.backupError.none()) w.error = pair.backupError;
  else if (!pair.committed) w.error = pair.error.none() ? UnexplainedError() : pair.error;
  return w;
}

int Nothing(const ToolOutput& out, const std::string& why) {
  out("nothing to take: " + why);
  return kToolNothing;
}

int Refused(const ToolOutput& out, const std::string& why) {
  out("refused: " + why + "; nothing was changed");
  return kToolBadUsage;
}

}  // namespace

int TakeCommand(const ToolArguments& a, const ToolOutput& out) {
  if (a.operands.size() < 3) {
    out("kelmdbrestore: take needs a run, a path and the name of a record");
    return kToolBadUsage;
  }
  const auto asGiven = a.values.find("--as");
  const std::string* as = asGiven != a.values.end() ? &asGiven->second : nullptr;
  if (as && a.operands.size() != 3) {
    out("kelmdbrestore: take --as NEWNAME takes the name of one record");
    return kToolBadUsage;
  }
  const std::string path = FullPath(a.operands[1]);
  RecordFileFormat format;
  if (!RecordFileFormatOf(path, &format)) {
    out("kelmdbrestore: take changes shape databases and the two libraries (.fil files), not " + path);
    return kToolBadUsage;
  }
  const bool dryRun = a.flags.count("--dry-run") != 0;
  const std::string runsDir = RunsDir(a.programDir);
  if (Probe(WithoutTrailingSeparators(runsDir)) != Presence::kFolder) return Nothing(out, "there is no " + runsDir);
  // A dry run only reads: it tries the lock without waiting. A take holds
  // it, as a run does, for as long as it reads and changes.
  RunLock lock;
  FileError error;
  if (dryRun && AnotherProgramAtWork(a, kCommandTake, &lock, out)) return kToolAtWork;
  if (!dryRun && !lock.Acquire(runsDir, &error)) {
    out(error.is(ErrorKind::kLocked)
            ? "stopped: another program is changing the installation; nothing was changed. Run it again when it is done."
            : "stopped: the lock in " + runsDir + " cannot be taken (" + ErrorText(error) + "); nothing was changed");
    return kToolFailed;
  }

  const RunHistory history = ReadRunHistory(a.programDir);
  const KeptRun* run = FindKeptRun(history, a.operands[0]);
  if (!run) return Nothing(out, "there is no run " + a.operands[0]);
  const std::string runText = "run " + std::to_string(run->folder.runNumber);
  if (run->place.elsewhere()) return Nothing(out, runText + " was made in " + run->place.madeIn);
  if (!RunFolderTrusted(a, history.runsDir, run->folder.name, dryRun, out)) return kToolFailed;
  const std::vector<JournalEntry> entries = ReadKeptRunEntries(*run);
  const JournalEntry* last = nullptr;
  for (const JournalEntry& e : entries)
    if (PathKey(e.path) == PathKey(path)) last = &e;
  if (!last) return Nothing(out, runText + " did not change " + path);
  PreRunState was;
  std::string copyName, beforeBytes;
  if (!FindPreRunCopy(entries, path, &was, &copyName))
    return Nothing(out, runText + " keeps no copy of " + path + " as it was before it");
  if (!ReadHeld(run->dir + copyName, was.hash, &beforeBytes)) {
    out("not taken: the copy " + runText + " keeps of " + path + " no longer holds the bytes it was made of");
    return kToolFailed;
  }
  const RecordsRead before = ReadRecordBytes(format, beforeBytes);

  std::string nowBytes;
  switch (ReadWholeFile(path, &nowBytes, &error)) {
    case WholeFileRead::kRead: break;
    case WholeFileRead::kMissing: return Nothing(out, "there is no " + path);
    case WholeFileRead::kFailed:
      out("not taken: " + path + " cannot be read (" + ErrorText(error) + ")");
      return kToolFailed;
  }
  const RecordsRead now = ReadRecordBytes(format, nowBytes);
  if (!now.whole) {
    out("not taken: " + path + " is malformed (" + now.check + "); salvage its records first: kelmdbrestore salvage " +
        path);
    return kToolFailed;
  }
  RecordsRead left;
  const RecordsRead* asLeft = nullptr;
  std::string leftBytes;
  const char* leftSource = kAfterNotKept;
  std::uint32_t copyRun = 0;
  if (last->after && FindAfter(history, run->folder.runNumber, path, *last->after, &leftBytes, &leftSource, &copyRun)) {
    left = ReadRecordBytes(format, leftBytes);
    asLeft = &left;
  }

  const std::vector<std::string> names(a.operands.begin() + 2, a.operands.end());
  const TakePlan plan = PlanTake(format, before.records, asLeft, now, names, as);
  switch (plan.refused) {
    case TakeRefusal::kNone: break;
    case TakeRefusal::kNoPreRunRecord:
      return Refused(out, "the copy " + runText + " keeps of " + path + " from before it holds no record named " +
                              plan.refusedName);
    case TakeRefusal::kNameTaken:
      return Refused(out, path + " holds a record named " + plan.refusedName + " already; give --as another name");
    case TakeRefusal::kNameDoesNotFit:
      return Refused(out, "the name \"" + plan.refusedName + "\" does not fit the name field of " + path + " (1 to " +
                              std::to_string(format.nameSize()) + " bytes, no NUL)");
  }

  std::vector<TakeLine> takes;
  std::int64_t taken = 0, leftAsIs = 0;
  bool changedSince = false;
  for (const RecordTake& r : plan.records) {
    TakeLine line{r.fate == RecordTakeFate::kTaken, path, r.name, as ? *as : "", ReasonOf(r.fate), NoteOf(r.fate, runText)};
    takes.push_back(line);
    ++(line.taken ? taken : leftAsIs);
    changedSince = changedSince || r.fate == RecordTakeFate::kChangedSince || r.fate == RecordTakeFate::kAfterNotKept;
  }
  const int code = changedSince ? kToolPartial : taken > 0 ? kToolDone : kToolNothing;
  const auto endOf = [&](const char* result, std::int64_t tookMs) {
    EndLine end{result, 0, 0, tookMs, static_cast<std::int64_t>(takes.size()), {}, taken};
    end.totals.emplace_back(kEventLeft, leftAsIs);
    return end;
  };
  if (dryRun || !plan.changes()) {
    for (const TakeLine& t : takes) out(WriteLine(LocalTime{}, t).body());
    RunLogLine end = WriteLine(LocalTime{}, endOf(kResultDone, 0));
    if (dryRun) end.Field(kKeyDryRun, kYes);
    out(end.body());
    return code;
  }

  // The take, a run of its own.
  const LocalTime started = LocalTimeNow();
  const std::uint32_t startMs = MillisecondCount();
  RunJournal journal(runsDir, started);
  // Its number follows every kept run's, RUN's too, or the runs folder could
  // not be read through: a restore, newest first, would not find it first.
  if (journal.runNumber() <= history.kept.front().folder.runNumber) {
    out("stopped: the run folders in " + runsDir + " cannot be read through; nothing was changed. Run it again.");
    return kToolFailed;
  }
  StartLine start{kRestoreToolName, kProgramVersion, journal.runNumber(), ArgumentsAsGiven(a.args), std::nullopt, "",
                  false, false, a.programDir, "", run->folder.runNumber};
  journal.SetLogStart(WriteLine(started, start).text());
  journal.SetProgramDir(a.programDir);
  journal.SetRunFolders(run->folders);
  const Written written = WriteThroughTheDoor(journal, path, BackupPathOf(entries, path), nowBytes, plan.bytes);
  const bool complete = journal.Close();
  const bool done = written.error.none() && !written.changedMeanwhile;
  const std::string folder = journal.folder();
  start.runNumber = journal.runNumber();
  std::vector<std::string> retired;
  if (done && complete && !folder.empty()) retired = RetireOldRuns(runsDir, kRunFoldersKept);
  const LocalTime ended = LocalTimeNow();

  std::vector<RunLogLine> lines = {WriteLine(started, start)};
  for (TakeLine& t : takes) {
    if (!done && t.taken) {
      t.taken = false;
      t.reason = kEventFailed;
      t.note = written.changedMeanwhile ? path + " changed while it was read: nothing was changed; run it again"
                                        : std::string("not written (") + ErrorText(written.error) +
                                              "): nothing was changed; run it again";
      --taken;
      ++leftAsIs;
    }
    lines.push_back(WriteLine(ended, t));
  }
  for (const std::string& name : retired) lines.push_back(WriteLine(ended, RetiredLine{runsDir + name + "\\"}));
  lines.push_back(WriteLine(ended, endOf(done ? kResultDone : kEventFailed,
                                         static_cast<std::int64_t>(MillisecondCount() - startMs))));
  std::vector<std::string> logged;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out(lines[i].body());
    logged.push_back(lines[i].text());
  }
  // A take that entered nothing changed nothing: it is no run, and leaves
  // no block.
  if (folder.empty()) return done ? code : kToolFailed;
  if (done) {
    ResultRecord record;
    record.runNumber = start.runNumber;
    record.result.result = kResultDone;
    WriteResultRecord(folder, record, ended);
  }
  WriteRunLogCopy(folder, logged);
  AppendRunLog(a.programDir, logged);
  return done ? code : kToolFailed;
}
