/*
 * Wraps file operations so that the active run journal learns of a change before it is made. An
 * operation makes a Change, enters it, does the work and marks it done only on success, so a
 * failure or crash in between leaves an entry without its mark. Copies and built files are entered
 * from the callback that runs just before the rename, when the new content is complete and can be
 * hashed. With no active journal the operations run plain.
 */
#include "fileservices/journaled_change.h"

#include <optional>

#include "fileservices/content_hash.h"
#include "fileservices/run_journal.h"

namespace {

// One change: its entry, and its mark once made.
class Change {
 public:
  Change() : journal_(ActiveRunJournal()) {}

  // Enters the change; none when there is no journal.
  FileError Enter(JournalAction action, const std::string& path, const std::optional<ContentHash>& after) {
    // No journal is no refusal: the empty error lets the change go ahead, and number_ stays 0,
    // which Done checks.
    if (!journal_) return FileError{};
    return journal_->Enter(action, path, after, &number_);
  }

  // Enters a change to `path` whose new content is the complete file
  // `newContent`, beside it.
  // `written`, when known, is its hash, taken as it was written.
  FileError EnterNewContent(JournalAction action, const std::string& path, const std::string& newContent,
                            const std::optional<ContentHash>& written) {
    if (!journal_) return FileError{};
    // Without a hash taken during the writing, the finished temporary file is read once more; a
    // read that fails refuses the change.
    if (written) return Enter(action, path, *written);
    ContentHash after;
    FileError read;
    if (!HashFile(newContent, &after, &read)) return read;
    return Enter(action, path, after);
  }

  // Enters a change to `path` whose new content, beside it, hashes to
  // `after`: a copy of `source`, which had `sourceFacts` before it was read.
  FileError EnterCopy(JournalAction action, const std::string& path, const ContentHash& after,
                      const std::string& source, const FileFacts& sourceFacts) {
    if (!journal_) return FileError{};
    journal_->KnowContent(source, sourceFacts, after);
    return Enter(action, path, after);
  }

  void Done() {
    if (journal_ && number_ != 0) journal_->MarkDone(number_);
  }

 private:
  RunJournal* journal_;
  std::uint64_t number_ = 0;
};

}  // namespace

FileStatus MakeUsersFileNormal(const std::string& path, bool* wasReadOnly) {
  const bool readOnly = IsReadOnlyFile(path);
  Change change;
  // Only a read-only file gets an entry, and a refused entry leaves the file untouched.
  if (readOnly) {
    const FileError refused = change.Enter(JournalAction::kMadeNormal, path, std::nullopt);
    if (!refused.none()) {
      if (wasReadOnly) *wasReadOnly = false;
      return FileStatus{refused};
    }
  }
  const FileStatus cleared = ClearReadOnly(path, wasReadOnly);
  if (cleared && readOnly) change.Done();
  return cleared;
}

FileStatus CopyJournaled(JournalAction action, const std::string& from, const std::string& to, CopyMode mode) {
  Change change;
  // Taken before CopySafely reads the source, and only when there is a journal to use them.
  const FileFacts sourceFacts = ActiveRunJournal() ? Inspect(from) : FileFacts{};
  const FileStatus copied = CopySafely(from, to, mode, [&](const std::string&, const ContentHash& content) {
    return change.EnterCopy(action, to, content, from, sourceFacts);
  });
  if (copied) change.Done();
  return copied;
}

FileStatus JournaledCopy::Prepare(const std::string& from, const std::string& to, const CopyWatcher& watch) {
  from_ = from;
  to_ = to;
  // Kept for Commit, which enters the change with them, so Prepare has to come first.
  sourceFacts_ = ActiveRunJournal() ? Inspect(from) : FileFacts{};
  return copy_.Prepare(from, to, watch);
}

FileStatus JournaledCopy::Commit(JournalAction action, CopyMode mode, bool renameWrittenThrough) {
  Change change;
  const FileStatus copied = copy_.Commit(
      mode,
      [&](const std::string&, const ContentHash& content) {
        return change.EnterCopy(action, to_, content, from_, sourceFacts_);
      },
      renameWrittenThrough);
  if (copied) change.Done();
  return copied;
}

FileStatus RemoveJournaled(const std::string& path) {
  // A missing path gets no entry, yet RemoveFile still runs so that the caller gets its status.
  if (Probe(path) == Presence::kMissing) return RemoveFile(path);
  Change change;
  const FileError refused = change.Enter(JournalAction::kRemoved, path, std::nullopt);
  if (!refused.none()) return FileStatus{refused};
  const FileStatus removed = RemoveFile(path);
  if (removed) change.Done();
  return removed;
}

FileStatus CreateFolderJournaled(const std::string& path) {
  Change change;
  // A folder has no content to hash, hence no `after`.
  const FileError refused = change.Enter(JournalAction::kFolderCreated, path, std::nullopt);
  if (!refused.none()) return FileStatus{refused};
  const FileStatus made = CreateFolder(path);
  if (made) change.Done();
  return made;
}

void HashForJournal(ReplacementFile& file) {
  // Hashing during the write spares CommitJournaled a second read of the temporary file.
  if (ActiveRunJournal()) file.HashAsWritten();
}

bool CommitJournaled(ReplacementFile& file, ReplacementFile::CommitOptions options, JournalAction action) {
  Change change;
  const std::string target = file.target();
  // Takes the place of a beforeRename the caller may have set; `options` is a copy, so the
  // caller's own stays as it was.
  options.beforeRename = [&](const std::string& temp) {
    return change.EnterNewContent(action, target, temp, file.contentHash());
  };
  const bool committed = file.Commit(options);
  if (committed) change.Done();
  return committed;
}
