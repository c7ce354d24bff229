// The run's door to the user's files and folders. A step that changes them
// is handed a UserFiles and changes them through it alone: each change is
// entered in the run's journal (run_journal.h) before it is made and marked
// done after it. A change the journal cannot take is not made: it fails
// with the journal's error (kind kNoJournal), or with the user's file's own
// when that file could not be read for its entry.
//
// The raw changes (fileio/file_changes.h) are not visible above this layer.
// A restore, which undoes a run's changes, has a door of its own
// (restore/restore_files.h); so have the staging folders (fileio/staging.h);
// the log and the runs folder are the program's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fileio/file_ops.h"
#include "fileio/file_stream.h"
#include "fileio/staging.h"
#include "journal/journal.h"

class PendingCopy;
class RunJournal;

// What became of UserFiles::CommitWithBackup.
struct PairCommit {
  FileError backupError;   // not none: the backup failed, nothing changed
  bool backedUp = false;   // the backup took its name
  FileError error;         // not none: the file was not committed
  bool committed = false;  // the file took its name
};

class JournaledCopy;

class UserFiles {
 public:
  // The changes of a run, entered in `journal`, which outlives this.
  explicit UserFiles(RunJournal& journal) : journal_(&journal) {}
  // Changes made as they are, entered nowhere: for a step tried alone (the
  // tests, the benchmarks). A run never makes one.
  static UserFiles Unjournaled() { return UserFiles(); }

  // Whether the changes are entered in a journal.
  bool journaled() const { return journal_ != nullptr; }

  // Clears the read-only, hidden and system flags of a user's file, keeping
  // archive; entered first whenever one of the three is set. `wasReadOnly`
  // as ClearReadOnly.
  //
  // Flags belong to the file, not to a name: a file with other names (hard
  // links, maybe outside the installation) keeps its flags, which would
  // change on every name. A read-only one then fails with HasLinksError()
  // (kind kHasLinks): nothing may replace or remove it. Hidden and system
  // stay without a word: a replacement does not need them cleared.
  // `links`, when not null, gets how many names the file has (1 when
  // there is none).
  FileStatus MakeNormal(const std::string& path, bool* wasReadOnly = nullptr, std::uint32_t* links = nullptr);

  // CopySafely to the user's file `to`, entered as `action` once the copy
  // is complete beside it.
  FileStatus Copy(JournalAction action, const std::string& from, const std::string& to, CopyMode mode);

  // Removes a user's file.
  FileStatus Remove(const std::string& path);

  // Takes a staged file the run has dealt with (installed, merged, not
  // needed, malformed) out of its staging folder, keeping it in the run
  // folder: entered as kStagedKept, whose pre-run copy is the file (a second
  // name, which costs no bytes; a copy where the system makes none or the
  // file is read-only), then its staging name removed through `staging`
  // (made normal first when asked). A restore puts it back. Unjournaled,
  // the file is only removed. A path outside the staging folders is
  // refused (access denied) and nothing changes; a missing file gives
  // missing(), as Staging::Remove.
  FileStatus KeepStaged(const Staging& staging, const std::string& path, bool makeNormalFirst = false);
  // Clears a staged file's read-only flag through `staging`, entered as
  // kMadeNormal when it is set, so that a restore sets it again.
  FileStatus MakeStagedNormal(const Staging& staging, const std::string& path);
  // Commits new content over a staged file the run rebuilds in place,
  // through `staging`, entered as kStagedRebuilt once it is complete beside
  // it (its pre-run copy the shipped bytes), so that a restore puts the
  // shipped file back.
  FileStatus CommitStaged(const Staging& staging, ReplacementFile& file, ReplacementFile::CommitOptions options);

  // Creates one folder level in the user's installation.
  FileStatus CreateFolder(const std::string& path);

  // Removes a temporary file a stopped run of the program left in a user's
  // folder (its name one of platform/temp_names.h's): no user's data, so no
  // entry. Any other name is refused (access denied) and nothing changes.
  FileStatus RemoveOwnTemporaryFile(const std::string& path);

  // Readies new content for Commit: with a journal, the content is hashed
  // as it is written, for its entry. Called after Begin.
  void HashForJournal(ReplacementFile& file);

  // Commits new content over a user's file, entered as `action` once it is
  // complete beside the file (with the hash taken as it was written, when
  // HashForJournal asked for one; else read from the file).
  bool Commit(ReplacementFile& file, ReplacementFile::CommitOptions options, JournalAction action);

  // A user's file's backup, prepared, and its new content, complete beside
  // it, entered together and put in place: both flushed under their
  // temporary names, both entered (one flush of the journal and of the
  // names for both), then the backup renamed (kReplace), then the file (as
  // `options` say), whose rename, written through, takes the backup's to
  // the disk with it. The file is entered as `action`; the backup as
  // kBackupWritten. Nothing changes before both are entered.
  PairCommit CommitWithBackup(JournaledCopy& backup, ReplacementFile& file, ReplacementFile::CommitOptions options,
                              JournalAction action);

 private:
  friend class JournaledCopy;
  UserFiles() = default;

  RunJournal* journal_ = nullptr;
};

// UserFiles::Copy in two steps (see PendingCopy): the copy made complete
// beside the user's file `to` first, entered as its action and put in place
// later, through the door it was made for.
class JournaledCopy {
 public:
  explicit JournaledCopy(UserFiles& files);
  ~JournaledCopy();
  JournaledCopy(const JournaledCopy&) = delete;
  JournaledCopy& operator=(const JournaledCopy&) = delete;

  FileStatus Prepare(const std::string& from, const std::string& to, const CopyWatcher& watch = nullptr);
  bool sourceFailed() const;
  FileStatus Commit(JournalAction action, CopyMode mode, bool renameWrittenThrough = true);
  void Abandon();

 private:
  friend class UserFiles;

  UserFiles& files_;
  std::unique_ptr<PendingCopy> copy_;  // the raw copy, which only this layer sees
  std::string from_;
  std::string to_;
  FileFacts sourceFacts_;  // `from` before it was read, for the journal
};
