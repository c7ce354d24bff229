// The changes the run makes to the user's files and folders, each entered
// in the active run journal (run_journal.h) before it is made and marked
// done after it. A change the journal cannot take is not made: it fails
// with the journal's error (kind kNoJournal), or with the user's file's own
// when that file could not be read for its entry. With no journal active,
// they are the plain file operations.
//
// The staging folders, the temporary files of a stopped run and the log are
// not the user's: their changes go through file_ops.h directly.
#pragma once

#include <string>

#include "fileio/file_ops.h"
#include "fileio/file_stream.h"
#include "journal/journal.h"

// ClearReadOnly on a user's file: a read-only flag cleared is entered first.
FileStatus MakeUsersFileNormal(const std::string& path, bool* wasReadOnly = nullptr);

// CopySafely to the user's file `to`, entered as `action` once the copy is
// complete beside it.
FileStatus CopyJournaled(JournalAction action, const std::string& from, const std::string& to, CopyMode mode);

// What became of CommitWithBackupJournaled.
struct PairCommit {
  FileError backupError;   // not none: the backup failed, nothing changed
  bool backedUp = false;   // the backup took its name
  FileError error;         // not none: the file was not committed
  bool committed = false;  // the file took its name
};

// CopyJournaled in two steps (see PendingCopy): the copy made complete
// beside the user's file `to` first, entered as its action and put in place
// later.
class JournaledCopy {
 public:
  FileStatus Prepare(const std::string& from, const std::string& to, const CopyWatcher& watch = nullptr);
  bool sourceFailed() const { return copy_.sourceFailed(); }
  FileStatus Commit(JournalAction action, CopyMode mode, bool renameWrittenThrough = true);
  void Abandon() { copy_.Abandon(); }

 private:
  friend PairCommit CommitWithBackupJournaled(JournaledCopy& backup, ReplacementFile& file,
                                              ReplacementFile::CommitOptions options, JournalAction action);

  PendingCopy copy_;
  std::string from_;
  std::string to_;
  FileFacts sourceFacts_;  // `from` before it was read, for the journal
};

// RemoveFile of a user's file.
FileStatus RemoveJournaled(const std::string& path);

// CreateFolder in the user's installation.
FileStatus CreateFolderJournaled(const std::string& path);

// Readies new content for CommitJournaled: with a journal active, the
// content is hashed as it is written, for its entry. Called after Begin.
void HashForJournal(ReplacementFile& file);

// A user's file's backup, prepared, and its new content, complete beside
// it, entered together and put in place: both flushed under their
// temporary names, both entered (one flush of the journal and of the names
// for both), then the backup renamed (kReplace), then the file (as
// `options` say), whose rename, written through, takes the backup's to the
// disk with it. The file is entered as `action`; the backup as
// kBackupWritten. Nothing changes before both are entered.
PairCommit CommitWithBackupJournaled(JournaledCopy& backup, ReplacementFile& file,
                                     ReplacementFile::CommitOptions options, JournalAction action);

// Commits new content over a user's file, entered as `action` once it is
// complete beside the file (with the hash taken as it was written, when
// HashForJournal asked for one; else read from the file).
bool CommitJournaled(ReplacementFile& file, ReplacementFile::CommitOptions options, JournalAction action);
