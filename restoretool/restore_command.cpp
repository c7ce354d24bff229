/*
 * Carries out the restore and get commands and words their results as log lines. A restore settles
 * the lock, reads the states of the kept runs, picks one through ChooseRun, checks its folder's
 * trust and only then calls RestoreRun; the report that comes back becomes one list of lines,
 * printed and, unless it is a dry run, appended to the log. Get looks up the run it is given and
 * has one pre-run copy written out instead. The two meet in GetOfferText: the line of a left entry
 * can carry the get command that hands back its bytes.
 */
#include "restoretool/restore_command.h"

#include "restoretool/history_commands.h"
#include "record/block_lines.h"
#include "record/log_line.h"
#include "restoretool/run_history.h"
#include "record/words.h"
#include "restoretool/made_elsewhere.h"
#include "restoretool/runs_folder_trust.h"
#include "restoretool/shell_quote.h"
#include "restoretool/staged_again.h"
#include "record/log_file.h"
#include "fileio/clock.h"
#include "fileio/file_ops.h"
#include "fileio/full_path.h"
#include "fileio/line_reader.h"
#include "fileio/path_rules.h"
#include "journal/own_files.h"
#include "journal/run_folder.h"
#include "restore/run_restore.h"
#include "restore/run_states.h"
#include "journal/run_store.h"

namespace {

// A backup left because the file it backs up is left is kept: it may hold
// the only other copy of that file's bytes before the run.
bool Kept(const EntryReport& e) { return e.fate == EntryFate::kLeft && e.reason == LeftReason::kBackupOfLeftFile; }

// Kept is asked before the plain test for left because a kept backup is itself a left entry; asked
// later, it would be logged as left and disagree with the kept count of the end line. What is
// neither restored nor left is logged as failed. A kept entry still gets its reason, since that
// field goes by the fate alone.
RunLogLine EntryLine(const LocalTime& when, const std::string& run, const EntryReport& e) {
  const char* event = e.fate == EntryFate::kRestored ? kEventRestored
                      : Kept(e)                      ? kEventKept
                      : e.fate == EntryFate::kLeft   ? kEventLeft
                                                     : kEventFailed;
  RunLogLine line(when, event);
  line.Field(kKeyPath, e.path).Field(kKeyEntry, static_cast<std::int64_t>(e.number)).Field(kKeyAction,
                                                                                      JournalActionWord(e.action));
  if (e.fate == EntryFate::kRestored) line.Field(kKeyHow, RestoreStepWord(e.step));
  if (e.fate == EntryFate::kLeft) line.Field(kKeyReason, LeftReasonWord(e.reason));
  if (e.reason == LeftReason::kEntryDamaged) line.Field(kKeyLine, static_cast<std::int64_t>(e.damagedLine));
  // A get command is offered for a left entry that has a pre-run copy and a place to write it. The
  // text can still be empty when a path cannot be quoted; the field is then left out rather than
  // logged blank.
  if (e.fate == EntryFate::kLeft && e.preRunCopy && e.get != GetPlace::kNone) {
    const std::string get = GetOfferText(run, e.path, e.get);
    if (!get.empty()) line.Field(kKeyGet, get);
  }
  if (e.fate == EntryFate::kFailed) line.Error(e.error);
  return line;
}

// The command that does the run `run` again: kelmdbconv with the run's own
// arguments, from its copy of its log block; "" when that does not read.
std::string RedoCommand(const std::string& programDir, const std::string& run) {
  const RunHistory history = ReadRunHistory(programDir);
  const KeptRun* kept = FindKeptRun(history, run);
  return kept ? RedoCommandOf(*kept) : std::string();
}

// The run's number, from its folder's name (0 when the name does not read).
std::int64_t RunNumber(const std::string& folderName) {
  RunFolderId id;
  return ParseRunFolderName(folderName, &id) ? static_cast<std::int64_t>(id.runNumber) : 0;
}

int ExitCodeOf(RestoreResult result) {
  switch (result) {
    case RestoreResult::kDone: return kToolDone;
    case RestoreResult::kPartial: return kToolPartial;
    case RestoreResult::kFailed: return kToolFailed;
  }
  return kToolFailed;
}

// Restores the run and reports it: printed without the stamps, logged with.
// A dry run prints the same lines and logs nothing.
// A newer run made in another program folder that the restore of an older
// run passes over: it is never restored here, and the files it changed are
// left by this restore as changed since.
RunLogLine PassedOverLine(const LocalTime& when, const RunFolderState& newer) {
  RunLogLine line(when, kEventPassedOver);
  line.Field(kKeyRun, static_cast<std::int64_t>(newer.runNumber)).Field(kKeyReason, kReasonMadeElsewhere);
  line.Field(kKeyMadeIn, newer.place.madeIn).Field(kKeyHere, newer.place.here);
  line.Field(kKeyNote, "run " + std::to_string(newer.runNumber) +
                           " was made in another program folder and is not restored here; each file it changed "
                           "is left as it is (changed_since), with the command that hands back its bytes");
  return line;
}

// The folder `folder` names, full and with its separator.
std::string AsFolder(const std::string& folder) {
  std::string full = FullPath(folder);
  // Its separator as it spells them.
  const bool slashes = full.find('/') != std::string::npos && full.find('\\') == std::string::npos;
  // A path with forward slashes and no backslash gets '/', any other gets '\': /opt/db becomes
  // /opt/db/ and C:\db becomes C:\db\. An empty path stays empty, as a separator alone would name
  // a root.
  if (!full.empty() && full.back() != '\\' && full.back() != '/') full += slashes ? '/' : '\\';
  return full;
}

// The moves --moved-from names: OLD to this program folder, OLD=NEW to NEW.
std::vector<FolderMove> MovesOf(const ToolArguments& a) {
  std::vector<FolderMove> moves;
  const auto given = a.allValues.find("--moved-from");
  if (given == a.allValues.end()) return moves;
  for (const std::string& value : given->second) {
    const std::size_t equals = value.find('=');
    if (equals == std::string::npos) moves.push_back({AsFolder(value), a.programDir});
    else moves.push_back({AsFolder(value.substr(0, equals)), AsFolder(value.substr(equals + 1))});
  }
  return moves;
}

// Restores one run folder and builds the whole report of it. The caller has settled the lock,
// chosen the run and checked its folder; none of that is repeated here. Two refusals return early
// with a single printed line and no log block. Past them, lines are gathered in the order they are
// to be read, and the end line is built apart and added last, because its counts and note depend
// on everything before it.
int Restore(const ToolArguments& a, const std::string& runsDir, const std::string& run, bool dryRun,
            const std::vector<RunFolderState>& passedOver, const ToolOutput& out) {
  const LocalTime started = LocalTimeNow();
  const std::uint32_t startMs = MillisecondCount();
  RestoreOptions options{dryRun, dryRun, MovesOf(a)};
  const RestoreReport report = RestoreRun(runsDir + run + "\\", options);
  const LocalTime ended = LocalTimeNow();
  // Moves that cannot be: nothing was changed.
  if (report.movesRefused) {
    RunLogLine refused(ended, kEventRefused);
    refused.Field(kKeyRun, RunNumber(run)).Field(kKeyReason, kReasonMoveRefused);
    refused.Field(kKeyNote, report.failure + "; nothing was changed");
    if (dryRun) refused.Field(kKeyDryRun, kYes);
    out(refused.body());
    return kToolBadUsage;
  }
  // A run made in another installation: one line, and no log block either,
  // since nothing here was changed.
  if (report.place.elsewhere() && options.moves.empty()) {
    RunLogLine refused(ended, kEventRefused);
    refused.Field(kKeyRun, RunNumber(run)).Field(kKeyFolder, runsDir + run + "\\").Field(kKeyReason, kReasonMadeElsewhere);
    AddMadeElsewhere(refused, report.place);
    if (dryRun) refused.Field(kKeyDryRun, kYes);
    out(refused.body());
    return kToolFailed;
  }

  std::vector<RunLogLine> lines;
  lines.push_back(RunLogLine(started, kEventStart)
                      .Field(kKeyProgram, kRestoreToolName)
                      .Field(kKeyVersion, kProgramVersion)
                      .Field(kKeyArgs, ArgumentsAsGiven(a.args))
                      .Field(kKeyProgramDir, a.programDir)
                      .Field(kKeyRun, RunNumber(run))
                      .Field(kKeyFolder, runsDir + run + "\\"));
  // The paths a move maps, first.
  for (const auto& [from, to] : report.mapped)
    lines.push_back(RunLogLine(ended, kEventMapped).Field(kKeyFrom, from).Field(kKeyPath, to));
  for (const RunFolderState& newer : passedOver) lines.push_back(PassedOverLine(ended, newer));
  // Where the restore may act.
  for (const RunFolderUse& f : report.folders)
    lines.push_back(RunLogLine(ended, kEventFolder).Field(kKeyWhat, f.what).Field(kKeyPath, f.path));
  // A damaged line of the journal: the path it seems to name cannot be
  // judged and is left, with every entry on it.
  for (const DamagedLine& d : report.damagedLines) {
    RunLogLine line(ended, kEventLeft);
    if (!d.path.empty()) line.Field(kKeyPath, d.path);
    line.Field(kKeyLine, static_cast<std::int64_t>(d.line)).Field(kKeyReason, LeftReasonWord(LeftReason::kEntryDamaged));
    lines.push_back(line);
  }
  for (const std::string& path : report.tempFilesRemoved)
    lines.push_back(RunLogLine(ended, kEventRemoved).Field(kKeyPath, path).Field(kKeyWhat, kWhatTemporaryFile));
  // These count this restore's own work: an entry dealt with by an earlier, stopped restore goes
  // into earlier and into no other count. Ten entries, four of them earlier, five restored now and
  // one a kept backup, give restored 5, left 0, kept 1 and earlier 4.
  std::int64_t restored = 0, left = 0, kept = 0, earlier = 0, outside = 0;
  for (const EntryReport& e : report.entries) {
    if (e.earlier) {
      ++earlier;
      // What a stopped restore left or kept is said again: its lines may
      // never have been seen.
      if (e.fate == EntryFate::kLeft) lines.push_back(EntryLine(ended, run, e).Field(kKeyEarlier, kYes));
      continue;
    }
    lines.push_back(EntryLine(ended, run, e));
    if (e.fate == EntryFate::kRestored) ++restored;
    if (e.fate == EntryFate::kLeft) ++(Kept(e) ? kept : left);
    // An entry counted here is in left already: the number says how many of the left ones have
    // this reason and is not to be added to them.
    if (e.fate == EntryFate::kLeft && e.reason == LeftReason::kOutsideRunFolders) ++outside;
  }
  RunLogLine end(ended, kEventEnd);
  end.Field(kKeyRun, RunNumber(run)).Field(kKeyResult, RestoreResultWord(report.result));
  end.Field(kKeyRestored, restored).Field(kKeyLeft, left);
  if (kept > 0) end.Field(kKeyKept, kept);
  if (outside > 0) end.Field(kKeyOutsideRunFolders, outside);
  if (!report.damagedLines.empty()) end.Field(kKeyDamagedLines, static_cast<std::int64_t>(report.damagedLines.size()));
  if (earlier > 0) end.Field(kKeyEarlier, earlier);
  // What the run took from the staging folders is there again: the update
  // is staged, and its own command does it again.
  if (report.stagedBack > 0) {
    end.Field(kKeyStagedAgain, static_cast<std::int64_t>(report.stagedBack));
    const std::string redo = RedoCommand(a.programDir, run);
    if (!redo.empty()) end.Field(kKeyRedo, redo);
  }
  if (!report.failure.empty()) {
    end.Field(kKeyReason, report.failure);
    if (!report.error.none()) end.Error(report.error);
  }
  // A folder this user cannot write: running it again as the same user
  // cannot help.
  std::string denied;
  // The first folder found denied is the one the end line names, and later ones do not replace it.
  // Folders that would fail are looked at first, then the folders of failed entries, and last the
  // report's own error, for which the run folder itself is named.
  for (const auto& [folder, why] : report.wouldFail) {
    lines.push_back(RunLogLine(ended, kEventWouldFail)
                        .Field(kKeyPath, WithoutTrailingSeparators(folder))
                        .Field(kKeyReason, why.is(ErrorKind::kAccessDenied) ? kReasonAccessDenied : kReasonCannotWrite)
                        .Error(why));
    if (denied.empty() && why.is(ErrorKind::kAccessDenied)) denied = folder;
  }
  for (const EntryReport& e : report.entries)
    if (e.fate == EntryFate::kFailed && e.error.is(ErrorKind::kAccessDenied) && denied.empty())
      denied = FolderPart(WithoutTrailingSeparators(e.path));
  if (denied.empty() && report.error.is(ErrorKind::kAccessDenied)) denied = runsDir + run + "\\";
  bool journalDamaged = false;
  for (const EntryReport& e : report.entries)
    journalDamaged = journalDamaged || e.reason == LeftReason::kJournalDamaged;
  // The first case that applies gives the note, so the order matters. A journal damaged as a whole
  // is asked about before a denied folder, and the plain advice to run it again comes last, since
  // for a denied folder the same user would only fail again.
  if (journalDamaged) {
    end.Field(kKeyNote, "nothing was changed: the journal's folder lines are damaged as a whole, so none of it is "
                      "believed; show names each file's copy from before the run");
  } else if (!denied.empty()) {
    end.Field(kKeyFolder, denied);
    end.Field(kKeyNote, "this user cannot write the folder: run it as a user who can (on Windows: as administrator); "
                      "nothing is lost");
  } else if (report.journalDamaged) {
    end.Field(kKeyNote, "nothing was changed: the journal cannot be believed; the run folder's copies, named by entry "
                      "number, still hold the files as they were before the run");
  } else if (report.result == RestoreResult::kFailed) {
    end.Field(kKeyNote, "nothing is lost; run it again");
  }
  if (report.result == RestoreResult::kPartial)
    end.Field(kKeyNote, outside > 0 || !report.damagedLines.empty()
                          ? "files were left as they are: each left line says why"
                          : "files changed since the run were left as they are");
  if (dryRun) {
    end.Field(kKeyDryRun, kYes);
  } else {
    end.Field(kKeyTookMs, static_cast<std::int64_t>(MillisecondCount() - startMs));
  }
  lines.push_back(end);

  std::vector<std::string> logged;
  // Screen and log are made from the same line objects, so they cannot tell different stories:
  // body() is what the user sees, text() what is logged. Printing begins at index 1, which passes
  // over the start line; that line must therefore stay first in the list.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out(lines[i].body());
    logged.push_back(lines[i].text());
  }
  if (!dryRun) AppendRunLog(a.programDir, logged);
  return ExitCodeOf(report.result);
}

}  // namespace

namespace {

// "<name>.before-run-N<ext>" beside `path`.
std::string BesideName(const std::string& path, std::uint32_t run) {
  const std::size_t slash = path.find_last_of("\\/");
  const std::size_t dot = path.rfind('.');
  // A dot begins an extension when it comes after the last separator and is not the first
  // character of the name. For run 12, C:\db\shapes.lib gives C:\db\shapes.before-run-12.lib. In
  // C:\v1.2\shapes the dot belongs to a folder, and in C:\db\.cfg it opens the name, so both get
  // the tag at their end.
  const bool ext = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  const std::string tag = ".before-run-" + std::to_string(run);
  return ext ? path.substr(0, dot) + tag + path.substr(dot) : path + tag;
}

}  // namespace

// The beside case needs no --to, because get writes beside the path when none is given. Otherwise
// only the file's name is passed on, so that it lands in the current folder. A name that cannot be
// quoted gives no offer at all: the bare command would aim at the path's own folder, which is not
// the place asked for.
std::string GetOfferText(const std::string& run, const std::string& path, GetPlace place) {
  if (place == GetPlace::kNone) return std::string();
  const std::string command = GetCommandText(run, path);
  if (command.empty() || place == GetPlace::kBeside) return command;
  RunFolderId id;
  const std::string name = NamePart(BesideName(path, ParseRunFolderName(run, &id) ? id.runNumber : 0));
  std::string quoted;
  if (!QuoteForShell(name, &quoted)) return std::string();
  return command + " --to " + quoted;
}

std::string GetCommandText(const std::string& run, const std::string& path) {
  RunFolderId id;
  std::string number = ParseRunFolderName(run, &id) ? std::to_string(id.runNumber) : std::string();
  std::string quoted;
  // The run is quoted as given only when its name did not parse; the order of the tests keeps
  // QuoteForShell from writing over a number already found. A folder name that parses as run 12
  // gives "kelmdbrestore get 12" and then the quoted path.
  if ((number.empty() && !QuoteForShell(run, &number)) || !QuoteForShell(path, &quoted)) return "";
  return "kelmdbrestore get " + number + " " + quoted;
}

// The order of the checks matters: the states are read once the lock is settled, so that the run
// chosen from them is still in that state when Restore acts on it. The lock is a local of this
// function, not of Restore, and so lives until the restore has been reported and logged.
int RestoreCommand(const ToolArguments& a, const ToolOutput& out) {
  const std::string asked = a.operands.empty() ? std::string() : a.operands[0];
  const bool dryRun = a.flags.count("--dry-run") != 0;
  if (a.allValues.count("--moved-from") != 0 && asked.empty()) {
    out("kelmdbrestore: --moved-from needs the run named: restore RUN --moved-from OLD[=NEW]");
    return kToolBadUsage;
  }
  const std::string runsDir = RunsDir(a.programDir);
  if (Probe(WithoutTrailingSeparators(runsDir)) != Presence::kFolder) {
    out("nothing to restore: there is no " + runsDir);
    return kToolNothing;
  }
  // A dry run tries the lock without waiting: it reads no user's file while
  // another program may be changing them.
  RunLock lock;
  FileError error;
  if (dryRun && AnotherProgramAtWork(a, "restore", &lock, out)) return kToolAtWork;
  if (!dryRun && !lock.Acquire(runsDir, &error)) {
    out(error.is(ErrorKind::kLocked)
            ? "stopped: another program is changing the installation; nothing was changed. Run it again when it is done."
            : std::string("stopped: the lock in ") + runsDir + " cannot be taken (" + ErrorText(error) +
                  "); nothing was changed");
    return kToolFailed;
  }
  std::size_t found = 0;
  std::vector<RunFolderState> runs = ReadRunStates(runsDir, &found);
  // Has to come before the choice below, where a state's elsewhere is read to decide which runs
  // may be passed over.
  ReadRunPlaces(runsDir, &runs);
  const std::string notRead = RunFoldersNotRead(found).empty() ? "" : " among those read: " + RunFoldersNotRead(found);
  std::size_t i = 0;
  const bool moved = a.allValues.count("--moved-from") != 0;
  switch (ChooseRun(runs, asked, &i)) {
    case RunChoice::kChosen: {
      if (!RunFolderTrusted(a, runsDir, runs[i].name, dryRun, out)) return kToolFailed;
      std::vector<RunFolderState> passedOver;
      for (std::size_t newer : PassedOver(runs, i)) passedOver.push_back(runs[newer]);
      // A run made elsewhere, restored here through its moves, comes after
      // every newer run made here, and passes over those made elsewhere.
      if (moved && runs[i].elsewhere) {
        // Index 0 is the newest run, so the runs below i are the newer ones, and those that have
        // ended are no obstacle. With i = 2, a run at 0 made elsewhere is passed over, while one
        // at 1 made here and not ended stops the command before anything is restored.
        for (std::size_t newer = 0; newer < i; ++newer) {
          if (runs[newer].ended()) continue;
          if (!runs[newer].elsewhere) {
            out("run " + asked + " cannot be restored yet: run " + runs[newer].name +
                " is newer and not restored; runs are restored newest first");
            return kToolBadUsage;
          }
          passedOver.push_back(runs[newer]);
        }
      }
      return Restore(a, runsDir, runs[i].name, dryRun, passedOver, out);
    }
    case RunChoice::kNothing: out("nothing to restore: every run is restored" + notRead); return kToolNothing;
    case RunChoice::kNoSuchRun: out("nothing to restore: there is no run " + asked + notRead); return kToolNothing;
    case RunChoice::kAlreadyRestored:
      out("nothing to restore: run " + runs[i].name + " is restored already");
      return kToolNothing;
    // Here i is the run that stands in the way, not the one asked for, which is why the message
    // names both.
    case RunChoice::kNotFirst:
      out("run " + asked + " cannot be restored yet: run " + runs[i].name +
          " is newer and not restored; runs are restored newest first");
      return kToolBadUsage;
    case RunChoice::kUnknown:
      out("stopped: run " + runs[i].name + ": " + runs[i].problem + "; nothing was changed");
      return kToolFailed;
  }
  return kToolFailed;
}

// Writes at most one file, and its lines go to the output alone, not to the log. The run folder
// must pass the trust check before its journal is opened to see where the run was made.
// HandBackPreRunCopy then does the writing, and its result picks the message and the exit code:
// nothing when the run has no such bytes to give, failed when they cannot be handed out or
// written.
int GetCommand(const ToolArguments& a, const ToolOutput& out) {
  if (a.operands.size() != 2) {
    out("kelmdbrestore: get needs a run and a path");
    return kToolBadUsage;
  }
  const std::string runsDir = RunsDir(a.programDir);
  RunLock lock;
  if (AnotherProgramAtWork(a, "get", &lock, out)) return kToolAtWork;
  std::size_t found = 0;
  const std::vector<RunFolderState> runs = ReadRunStates(runsDir, &found);
  const RunFolderState* run = nullptr;
  for (const RunFolderState& r : runs)
    if (NamesRun(a.operands[0], r)) run = &r;
  if (!run) {
    const std::string notRead = RunFoldersNotRead(found);
    out("nothing to get: there is no run " + a.operands[0] + (notRead.empty() ? "" : " among those read: " + notRead));
    return kToolNothing;
  }
  const std::string path = FullPath(a.operands[1]);
  const auto given = a.values.find("--to");
  const bool named = given != a.values.end();
  // Whether the user chose the target is kept beside the target itself: a run made elsewhere needs
  // a chosen one, and HandBackPreRunCopy is told which kind it gets.
  const std::string to = named ? FullPath(given->second) : BesideName(path, run->runNumber);
  if (!RunFolderTrusted(a, runsDir, run->name, false, out)) return kToolFailed;
  FileError error;
  // A run made in another installation keeps no file of this one.
  RunPlaceCheck place;
  if (CheckRunPlace(runsDir + run->name + "\\", &place, &error) == JournalRead::kFailed) {
    out("not written: the journal of run " + std::to_string(run->runNumber) + " cannot be read (" + ErrorText(error) +
        ")");
    return kToolFailed;
  }
  // A run made in another installation: its bytes go only where the user
  // names, since the file beside PATH is that installation's.
  if (place.elsewhere() && !named) {
    // The empty time does no harm, since body() prints the line without its stamp and it is not
    // logged.
    RunLogLine refused(LocalTime{}, kEventRefused);
    refused.Field(kKeyRun, static_cast<std::int64_t>(run->runNumber)).Field(kKeyReason, kReasonMadeElsewhere);
    refused.Field(kKeyMadeIn, place.madeIn).Field(kKeyHere, place.here);
    refused.Field(kKeyNote, MadeElsewhereNote(place) + "; give --to FILE to have its bytes written to a file you name");
    out(refused.body());
    return kToolFailed;
  }
  const std::string runText = "run " + std::to_string(run->runNumber);
  switch (HandBackPreRunCopy(runsDir + run->name + "\\", path, to, named, &error)) {
    case HandBack::kWritten:
      out(RunLogLine(LocalTime{}, kEventWritten).Field(kKeyPath, to).Field(kKeyFrom, path).Field(kKeyAsBeforeRun,
                                                                                          run->runNumber).body());
      return kToolDone;
    case HandBack::kNotInRun: out("nothing to get: " + runText + " did not change " + path); return kToolNothing;
    case HandBack::kNoneBefore: out("nothing to get: " + path + " was not there before " + runText); return kToolNothing;
    case HandBack::kNoCopy:
      out("nothing to get: " + runText + " keeps no copy of " + path + " as it was before it");
      return kToolNothing;
    case HandBack::kCopyChanged:
      out("not written: the copy " + runText + " keeps of " + path + " no longer holds the bytes it was made of");
      return kToolFailed;
    case HandBack::kTargetThere:
      out("not written: " + to + " is there already and is not overwritten; give another file with --to");
      return kToolFailed;
    case HandBack::kOutside:
      out("not written: " + path + " lies in none of the folders " + runText +
          " may change (or its journal is damaged), so nothing of it is handed back");
      return kToolFailed;
    case HandBack::kNamedOnly:
      out("not written: the folder of " + path + " is no longer the one " + runText +
          " changed (another folder, or a link); give a file of your own with --to");
      return kToolFailed;
    case HandBack::kTargetRefused:
      out("not written: " + to +
          " is refused: it lies in the runs folder or a staging folder, is reached through a link, or names no "
          "file; give another file with --to");
      return kToolFailed;
    case HandBack::kJournalDamaged:
      out("not written: the journal of " + runText + " is damaged: " + TooLargeText(kJournalLimit));
      return kToolFailed;
    // A plain failure has no wording of its own here: it falls out to the line after the switch,
    // which puts the error filled in by the call into words.
    case HandBack::kFailed: break;
  }
  out("not written: " + to + " (" + ErrorText(error) + ")");
  return kToolFailed;
}
