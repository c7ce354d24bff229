#include "journal/user_files.h"

#include <optional>

#include "fileio/content_hash.h"
#include "fileio/file_changes.h"
#include "journal/run_journal.h"

namespace {

// A source's facts before it is read, with its change time: the hash its
// read gives stands for the file only while all of them hold
// (RunJournal::KnowContent).
FileFacts FactsForJournal(const std::string& path) {
  FileFacts facts = Inspect(path);
  if (facts.presence == Presence::kFile) facts.changed = ChangeTimeOf(path);
  return facts;
}

// One change: its entry, and its mark once made.
class Change {
 public:
  explicit Change(RunJournal* journal) : journal_(journal) {}

  // Enters the change; none when there is no journal. A backup names the
  // file it is a backup of in `backupOf`. Without `flush`, the entry waits
  // for the next one's flush (RunJournal::Enter).
  FileError Enter(JournalAction action, const std::string& path, const std::optional<ContentHash>& after,
                  const std::string& backupOf = std::string(), bool flush = true) {
    if (!journal_) return FileError{};
    return journal_->Enter(action, path, after, &number_, backupOf, flush);
  }

  // Enters a change to `path` whose new content is the complete file
  // `newContent`, beside it.
  // `written`, when known, is its hash, taken as it was written.
  FileError EnterNewContent(JournalAction action, const std::string& path, const std::string& newContent,
                            const std::optional<ContentHash>& written) {
    if (!journal_) return FileError{};
    if (written) return Enter(action, path, *written);
    ContentHash after;
    FileError read;
    if (!HashFile(newContent, &after, &read)) return read;
    return Enter(action, path, after);
  }

  // Enters a change to `path` whose new content, beside it, hashes to
  // `after`: a copy of `source`, which had `sourceFacts` before it was read.
  // A backup is a backup of its source.
  FileError EnterCopy(JournalAction action, const std::string& path, const ContentHash& after,
                      const std::string& source, const FileFacts& sourceFacts, bool flush = true) {
    if (!journal_) return FileError{};
    journal_->KnowContent(source, sourceFacts, after);
    return Enter(action, path, after, action == JournalAction::kBackupWritten ? source : std::string(), flush);
  }

  void Done() {
    if (journal_ && number_ != 0) journal_->MarkDone(number_);
  }

 private:
  RunJournal* journal_;
  std::uint64_t number_ = 0;
};

}  // namespace

FileStatus UserFiles::MakeNormal(const std::string& path, bool* wasReadOnly, std::uint32_t* links) {
  // Entered whenever a bit it clears is set: read-only, hidden or system.
  std::uint32_t attributes = 0;
  const bool file = FileAttributesOf(path, &attributes);
  const bool changes = file && (attributes & (kAttributeReadOnly | kAttributeHidden | kAttributeSystem)) != 0;
  const std::uint32_t names = file && (changes || links) ? LinkCount(path) : 1;
  if (links) *links = names;
  if (changes && names > 1) {
    if (wasReadOnly) *wasReadOnly = false;
    return FileStatus{(attributes & kAttributeReadOnly) ? HasLinksError() : FileError{}};
  }
  Change change(journal_);
  if (changes) {
    const FileError refused = change.Enter(JournalAction::kMadeNormal, path, std::nullopt);
    if (!refused.none()) {
      if (wasReadOnly) *wasReadOnly = false;
      return FileStatus{refused};
    }
  }
  const FileStatus cleared = MakeNormalKeepingArchive(path, wasReadOnly);
  if (cleared && changes) change.Done();
  return cleared;
}

FileStatus UserFiles::Copy(JournalAction action, const std::string& from, const std::string& to, CopyMode mode) {
  Change change(journal_);
  const FileFacts sourceFacts = journal_ ? FactsForJournal(from) : FileFacts{};
  const FileStatus copied = CopySafely(from, to, mode, [&](const std::string&, const ContentHash& content) {
    return change.EnterCopy(action, to, content, from, sourceFacts);
  });
  if (copied) change.Done();
  return copied;
}

JournaledCopy::JournaledCopy(UserFiles& files) : files_(files), copy_(new PendingCopy) {}

JournaledCopy::~JournaledCopy() = default;

bool JournaledCopy::sourceFailed() const { return copy_->sourceFailed(); }

void JournaledCopy::Abandon() { copy_->Abandon(); }

FileStatus JournaledCopy::Prepare(const std::string& from, const std::string& to, const CopyWatcher& watch) {
  from_ = from;
  to_ = to;
  sourceFacts_ = files_.journaled() ? FactsForJournal(from) : FileFacts{};
  return copy_->Prepare(from, to, watch);
}

FileStatus JournaledCopy::Commit(JournalAction action, CopyMode mode, bool renameWrittenThrough) {
  Change change(files_.journal_);
  const FileStatus copied = copy_->Commit(
      mode,
      [&](const std::string&, const ContentHash& content) {
        return change.EnterCopy(action, to_, content, from_, sourceFacts_);
      },
      renameWrittenThrough);
  if (copied) change.Done();
  return copied;
}

PairCommit UserFiles::CommitWithBackup(JournaledCopy& backup, ReplacementFile& file,
                                       ReplacementFile::CommitOptions options, JournalAction action) {
  PairCommit result;
  const auto backupFailed = [&](const FileError& error) {
    backup.Abandon();
    file.Abandon();
    result.backupError = error.none() ? UnexplainedError() : error;
    return result;
  };
  // Both complete and flushed under their temporary names first.
  if (const FileStatus finished = backup.copy_->Finish(); !finished) return backupFailed(finished.error);
  if (!FinishReplacement(file, options)) {
    backup.Abandon();
    result.error = file.error();
    return result;
  }
  // Both entered, the backup's waiting for the file's flush.
  Change backupChange(journal_);
  if (const FileError refused = backupChange.EnterCopy(JournalAction::kBackupWritten, backup.to_, backup.copy_->hash(),
                                                       backup.from_, backup.sourceFacts_, false);
      !refused.none())
    return backupFailed(refused);
  Change change(journal_);
  const FileError refused = change.EnterNewContent(action, file.target(), file.tempPath(), file.contentHash());
  if (!refused.none()) {
    backup.Abandon();
    file.Abandon();
    result.error = refused;
    return result;
  }
  // The backup takes its name, then the file; the file's rename, written
  // through, takes the backup's to the disk with it.
  if (const FileStatus copied = backup.copy_->Commit(CopyMode::kReplace, nullptr, false); !copied)
    return backupFailed(copied.error);
  backupChange.Done();
  result.backedUp = true;
  if (!CommitReplacement(file, options)) {
    result.error = file.error();
    return result;
  }
  change.Done();
  result.committed = true;
  return result;
}

FileStatus UserFiles::Remove(const std::string& path) {
  if (Probe(path) == Presence::kMissing) return RemoveFile(path);
  Change change(journal_);
  const FileError refused = change.Enter(JournalAction::kRemoved, path, std::nullopt);
  if (!refused.none()) return FileStatus{refused};
  const FileStatus removed = RemoveFile(path);
  if (removed) change.Done();
  return removed;
}

FileStatus UserFiles::KeepStaged(const Staging& staging, const std::string& path, bool makeNormalFirst) {
  if (!journal_ || !staging.Holds(path) || Probe(path) == Presence::kMissing)
    return staging.Remove(path, makeNormalFirst);
  Change change(journal_);
  const FileError refused = change.Enter(JournalAction::kStagedKept, path, std::nullopt);
  if (!refused.none()) return FileStatus{refused};
  const FileStatus removed = staging.Remove(path, makeNormalFirst);
  if (removed) change.Done();
  return removed;
}

FileStatus UserFiles::MakeStagedNormal(const Staging& staging, const std::string& path) {
  std::uint32_t attributes = 0;
  if (!journal_ || !staging.Holds(path) || !FileAttributesOf(path, &attributes) || !(attributes & kAttributeReadOnly))
    return staging.MakeNormal(path);
  Change change(journal_);
  const FileError refused = change.Enter(JournalAction::kMadeNormal, path, std::nullopt);
  if (!refused.none()) return FileStatus{refused};
  const FileStatus cleared = staging.MakeNormal(path);
  if (cleared) change.Done();
  return cleared;
}

FileStatus UserFiles::CommitStaged(const Staging& staging, ReplacementFile& file,
                                   ReplacementFile::CommitOptions options) {
  Change change(journal_);
  const std::string target = file.target();
  if (staging.Holds(target))
    options.beforeRename = [&](const std::string& temp) {
      return change.EnterNewContent(JournalAction::kStagedRebuilt, target, temp, file.contentHash());
    };
  const FileStatus committed = staging.Commit(file, options);
  if (committed) change.Done();
  return committed;
}

FileStatus UserFiles::CreateFolder(const std::string& path) {
  Change change(journal_);
  const FileError refused = change.Enter(JournalAction::kFolderCreated, path, std::nullopt);
  if (!refused.none()) return FileStatus{refused};
  const FileStatus made = ::CreateFolder(path);
  if (made) change.Done();
  return made;
}

void UserFiles::HashForJournal(ReplacementFile& file) {
  if (journal_) file.HashAsWritten();
}

bool UserFiles::Commit(ReplacementFile& file, ReplacementFile::CommitOptions options, JournalAction action) {
  Change change(journal_);
  const std::string target = file.target();
  options.beforeRename = [&](const std::string& temp) {
    return change.EnterNewContent(action, target, temp, file.contentHash());
  };
  const bool committed = CommitReplacement(file, options);
  if (committed) change.Done();
  return committed;
}

FileStatus UserFiles::RemoveOwnTemporaryFile(const std::string& path) { return RemoveTemporaryFile(path); }
