#include "journal/run_journal.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "fileio/file_ops.h"
#include "fileio/file_changes.h"
#include "fileio/own_file_writes.h"
#include "fileio/file_stream.h"
#include "fileio/folder_flush.h"
#include "fileio/full_path.h"
#include "fileio/link_or_copy.h"
#include "fileio/path_rules.h"
#include "journal/run_folders.h"
#include "journal/run_place.h"
#include "journal/run_folder.h"
#include "journal/run_store.h"

namespace {

// How many numbers are tried when the folder a number names is there
// already (a folder made by hand, or a run whose journal was lost).
constexpr std::uint32_t kNumbersTried = 16;

// The program folder of a runs folder (both with their separators).
std::string ProgramFolderOf(const std::string& runsDir) {
  const std::string runs = WithoutTrailingSeparators(runsDir);
  return runs.substr(0, runs.size() - std::string(kRunFoldersName).size());
}

// Does the change keep a copy of what was there? Not for a flag cleared
// (the bytes stay) nor for a folder.
bool NeedsCopy(JournalAction action) {
  return action != JournalAction::kMadeNormal && action != JournalAction::kFolderCreated;
}

}  // namespace

RunJournal::RunJournal(std::string runsDir, const LocalTime& started, const FileError& unusable)
    : runsDir_(std::move(runsDir)), started_(started) {
  // The run's number follows the highest kept. A runs folder that cannot be
  // read whole would give a number a kept run has already (two runs 1), and
  // a restore would take them for one: no change is entered then, and so
  // none is made.
  FileError unlisted;
  first_ = NextSequence(ListRunFolders(runsDir_, nullptr, &unlisted));
  if (!unusable.none()) failure_ = NoJournalError(unusable);
  else if (!unlisted.none()) failure_ = NoJournalError(unlisted);
}

RunJournal::~RunJournal() { Close(); }

std::string RunJournal::folder() const { return folderName_.empty() ? std::string() : runsDir_ + folderName_ + "\\"; }

FileError RunJournal::Refuse(const FileError& cause) {
  failure_ = cause.is(ErrorKind::kNoJournal) ? cause : NoJournalError(cause);
  if (open_) writer_.Close();
  open_ = false;
  return failure_;
}

bool RunJournal::MakeFolder() {
  const std::uint32_t first = first_;
  // Counted wider than a number: the numbers tried end at the last a run
  // may take, never going past it nor wrapping to the lowest. A first
  // number past it (a folder holds the last) leaves none to try: every
  // change waits, and the folder is named in the log.
  const std::uint64_t end =
      std::min<std::uint64_t>(std::uint64_t{first} + kNumbersTried, std::uint64_t{kLastRunNumber} + 1);
  for (std::uint64_t n = first; n < end; ++n) {
    const std::string name = RunFolderName(static_cast<std::uint32_t>(n), started_);
    const FileStatus made = CreateOwnFolder(runsDir_ + name);
    if (made.alreadyThere()) continue;
    if (!made) {
      Refuse(made.error);
      return false;
    }
    folderName_ = name;
    number_ = static_cast<std::uint32_t>(n);
    break;
  }
  if (folderName_.empty()) {
    Refuse(ExistsError());
    return false;
  }
  // The folder's name and the journal's are flushed with the first entry.
  runFolderNameNew_ = true;
  if (!logStart_.empty()) {
    FileError noted;
    if (!WriteNote(folder() + kRunLogCopyName, logStart_ + "\r\n", &noted)) {
      Refuse(noted);
      return false;
    }
  }
  if (!writer_.Open(folder() + kJournalName)) {
    Refuse(writer_.error());
    return false;
  }
  open_ = true;
  candidates_ = runFolders_;
  if (std::none_of(candidates_.begin(), candidates_.end(), IsProgramFolder))
    candidates_.insert(candidates_.begin(), RunFolderUse{RunFolderWordText(RunFolderWord::kProgram), ProgramFolderOf(runsDir_)});
  for (RunFolderUse& f : candidates_) f.path = FullPath(f.path);
  // The program folder now; the others with the first change in each.
  RunFolderUse program = *std::find_if(candidates_.begin(), candidates_.end(), IsProgramFolder);
  program.identity = IdentityOf(program.path);
  recorded_.insert(PathKey(program.path));
  if ((!programDir_.empty() && !writer_.WritePlace(PlaceOf(programDir_))) || !writer_.WriteFolders({program})) {
    Refuse(writer_.error());
    return false;
  }
  namesNew_ = true;
  return true;
}

FileError RunJournal::FlushNewNames() {
  if (runFolderNameNew_) {
    const FileError flushed = FlushFolderNames(runsDir_);
    if (!flushed.none()) return flushed;
    runFolderNameNew_ = false;
  }
  if (namesNew_) {
    const FileError flushed = FlushFolderNames(folder());
    if (!flushed.none()) return flushed;
    namesNew_ = false;
  }
  return FileError{};
}

FileError RunJournal::Enter(JournalAction action, const std::string& path, const std::optional<ContentHash>& after,
                            std::uint64_t* number, const std::string& backupOf, bool flush) {
  *number = 0;
  if (!failure_.none()) return failure_;

  JournalEntry entry;
  entry.action = action;
  entry.path = FullPath(path);
  entry.after = after;
  if (!backupOf.empty()) entry.backupOf = FullPath(backupOf);
  // What is there now, read before anything is written: a file that cannot
  // be read stops its change, not the journal.
  FileFacts facts;
  if (action != JournalAction::kFolderCreated) {
    facts = Inspect(path);
    switch (facts.presence) {
      case Presence::kMissing: break;
      case Presence::kFolder: return NotAFileError();
      case Presence::kUnreadable: return facts.error;
      case Presence::kFile: {
        // What the copy's read gave, while the file is as it was then: its
        // size, last-write time and change time, which a rewrite that puts
        // the others back still moves.
        if (known_ && known_->fullPath == entry.path && known_->size == facts.size &&
            known_->lastWrite == facts.lastWrite && known_->changed && ChangeTimeOf(path) == known_->changed) {
          entry.before.hash = known_->hash;
        } else {
          FileError read;
          if (!HashFile(path, &entry.before.hash, &read)) return read;
        }
        entry.before.present = true;
        entry.before.size = facts.size;
        entry.before.lastWriteTime = facts.lastWrite;
        entry.before.readOnly = facts.readOnly;
        entry.before.attributes = facts.attributes;
        {
          FileError read;
          if (!ReadFileMode(path, &entry.before.mode, &read)) return read;
        }
        // A flag cleared leaves the bytes as they are.
        if (action == JournalAction::kMadeNormal) entry.after = entry.before.hash;
        break;
      }
    }
  }

  if (!open_ && !MakeFolder()) return failure_;
  entry.number = next_;
  if (entry.before.present && NeedsCopy(action)) {
    entry.copyName = PreRunCopyName(entry.number);
    const std::string copy = folder() + entry.copyName;
    // A second name, or a copy that is not read-only (the flag is in the
    // entry), so that the run folder can go.
    const FileStatus kept = LinkOrCopy(path, copy, facts.readOnly);
    if (!kept) return Refuse(kept.error);
    namesNew_ = true;
  }
  // The names first: an entry counts only once its copy's name is on the
  // disk.
  if (flush) {
    const FileError flushed = FlushNewNames();
    if (!flushed.none()) return Refuse(flushed);
  }
  // The folder of the change, right before its first entry, with what it
  // is now.
  if (const RunFolderUse* use = DeepestHolding(candidates_, FolderOfChange(entry.path))) {
    if (recorded_.insert(PathKey(use->path)).second) {
      RunFolderUse line = *use;
      line.identity = IdentityOf(use->path);
      if (!writer_.WriteFolders({line})) return Refuse(writer_.error());
    }
  }
  if (!writer_.Write(entry, flush)) return Refuse(writer_.error());
  ++next_;
  *number = entry.number;
  return FileError{};
}

void RunJournal::KnowContent(const std::string& path, const FileFacts& facts, const ContentHash& hash) {
  if (facts.presence != Presence::kFile) return;
  known_ = Known{FullPath(path), facts.size, facts.lastWrite, facts.changed, hash};
}

void RunJournal::MarkDone(std::uint64_t number) {
  if (open_ && failure_.none() && !writer_.MarkDone(number)) Refuse(writer_.error());
}

bool RunJournal::Close() {
  if (!open_) return failure_.none();
  open_ = false;
  if (writer_.Close()) return true;
  failure_ = NoJournalError(writer_.error());
  return false;
}



