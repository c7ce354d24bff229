// The journal of one run of kelmdbconv: before the run changes a user's
// file, the file's entry (what it was, its pre-run copy, what it will be)
// is on the disk, so that the run can be put back whatever becomes of it.
//
// The run folder (run_store.h) is made with the first change: a run that
// changes nothing leaves none. Once the folder, a pre-run copy or an entry
// cannot be written, the change waits and so does every later one: a
// journal with a hole in it could not put the run back.
//
// The steps do not hold the journal: the run hands each step the door to
// the user's files (user_files.h), which enters every change in it.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fileio/clock.h"
#include "fileio/content_hash.h"
#include "fileio/file_error.h"
#include "fileio/file_ops.h"
#include "journal/journal.h"

class RunJournal {
 public:
  // A journal for a run started at `started`, in the runs folder `runsDir`
  // (with its separator). `unusable` not none: the runs folder could not be
  // made, and every change is refused with it.
  RunJournal(std::string runsDir, const LocalTime& started, const FileError& unusable = FileError{});
  ~RunJournal();
  RunJournal(const RunJournal&) = delete;
  RunJournal& operator=(const RunJournal&) = delete;

  // The first line of the run's log block, written to the run folder's
  // "log" when the folder is made, so that a run stopped on the way still
  // says what it was.
  void SetLogStart(const std::string& line) { logStart_ = line; }
  // The program folder the run works on, as the run resolved it: the
  // journal records it, with its identity, before its first entry
  // (run_place.h). Without it the journal says nothing of its place.
  void SetProgramDir(const std::string& programDir) { programDir_ = programDir; }

  // The folders the run uses (the program folder first): a restore acts
  // only inside those the journal records (run_folders.h). The program
  // folder is recorded before the first entry; each other folder right
  // before the run's first change in it (the deepest that holds the
  // change, a root never), with its identity then. Only those set before
  // the first change count; with none set, the program folder alone.
  void SetRunFolders(const std::vector<RunFolderUse>& folders) { runFolders_ = folders; }

  // Enters a change to the file (or folder) `path` before it is made:
  // records what is there now, makes the pre-run copy when the change alters
  // or removes content, and writes the entry, all flushed to the disk.
  // `after` is the hash the file will have, none when it will be gone (a
  // flag cleared takes the file's own).
  // Gives none, and the entry's number in `number`; or why not, the change
  // then not to be made: the file could not be read (its own error), or the
  // journal could not be written (kNoJournal). A backup names the file it
  // is a backup of in `backupOf`.
  //
  // Without `flush`, the entry (and the names of the run folder and its
  // pre-run copy) waits for the flush of the next entry's, which carries
  // them all to the disk at once: changes entered together share their
  // flushes, and none of them may start before the last is entered.
  FileError Enter(JournalAction action, const std::string& path, const std::optional<ContentHash>& after,
                  std::uint64_t* number, const std::string& backupOf = std::string(), bool flush = true);
  // The hash of `path`'s content, learnt while copying it, with the facts
  // it had before: the next entry for `path` takes it instead of reading the
  // file again, as long as its size, last-write time and change time
  // (FileFacts::changed, which must be known) are still those.
  void KnowContent(const std::string& path, const FileFacts& facts, const ContentHash& hash);

  // Marks an entry done once its change is made (not flushed: a change on
  // the disk without its mark is told by its hash).
  void MarkDone(std::uint64_t number);

  // Flushes and closes the journal. False when that fails.
  bool Close();

  // The run's number, decided here once: its run folder's, or, before the
  // folder is made or when none is, the one it would have had (the next
  // after the highest kept).
  std::uint32_t runNumber() const { return folderName_.empty() ? first_ : number_; }

  // The run folder's name, "" when the run made none.
  const std::string& folderName() const { return folderName_; }
  // The run folder with its separator, "" when none.
  std::string folder() const;
  std::uint64_t entries() const { return next_ - 1; }
  // Why the journal stopped taking changes; none while it takes them.
  const FileError& failure() const { return failure_; }

 private:
  bool MakeFolder();
  // Flushes the names made since the last flush: the run folder's in the
  // runs folder, the journal's and the pre-run copies' in the run folder.
  FileError FlushNewNames();
  FileError Refuse(const FileError& cause);

  std::string runsDir_;
  LocalTime started_;
  std::uint32_t first_ = 0;   // the number tried first
  std::uint32_t number_ = 0;  // the number the folder took
  std::string folderName_;
  std::string logStart_;
  std::string programDir_;
  std::vector<RunFolderUse> runFolders_;
  std::vector<RunFolderUse> candidates_;  // the folders that may be recorded, full paths, from the first change
  std::set<std::string> recorded_;        // the folders recorded, by PathKey
  JournalWriter writer_;
  bool open_ = false;
  bool runFolderNameNew_ = false;  // the run folder's name is not yet flushed
  bool namesNew_ = false;          // names in the run folder are not yet flushed
  std::uint64_t next_ = 1;
  FileError failure_;
  // What KnowContent was told last.
  struct Known {
    std::string fullPath;
    std::uint64_t size = 0;
    FileTimeStamp lastWrite = 0;
    std::optional<FileTimeStamp> changed;
    ContentHash hash;
  };
  std::optional<Known> known_;
};

