// Buffered file streams over the file layer, each owning its handle.
//
// Every read, write and close is checked. Nothing here ever extends or
// rewrites a user's file in place: new content goes to a ReplacementFile,
// which is built complete under a temporary name beside its destination and
// renamed into place only when every byte is on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fileio/aligned_buffer.h"
#include "fileio/content_hash.h"
#include "fileio/file_error.h"
#include "fileio/file_time.h"

// A file read from start to end.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens `path` for reading. False when it cannot be opened (missing,
  // a folder, locked).
  bool Open(const std::string& path);
  bool IsOpen() const { return handle_ != nullptr; }

  // Reads exactly `size` bytes. False when the file ends first or a read
  // fails; then failed() or atEnd() tells which.
  bool Read(void* out, std::size_t size);
  // Reads up to `size` bytes; gives the count read (0 at the end or on a
  // failure).
  std::size_t ReadSome(void* out, std::size_t size);
  bool ReadInt32(std::int32_t* value);
  // The file's size, asked before the first read. False when it cannot be
  // told (the file is then to be read as if it had not been asked).
  bool SizeBeforeReading(std::uint64_t* size);

  bool failed() const { return failed_; }
  bool atEnd() const { return atEnd_; }
  // Why the open, a read or the close failed; none if nothing did.
  const FileError& error() const { return error_; }

  // Closes the file. False when the close fails or a read failed before.
  bool Close();

 private:
  bool Fill();

  void* handle_ = nullptr;  // the file layer's handle; null when closed
  AlignedBuffer buffer_;  // comes with the first read that needs it
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool failed_ = false;
  bool atEnd_ = false;
  FileError error_;
};

// Called with the temporary file once the new content is complete in it,
// flushed and closed, just before it is renamed over its destination: the
// run's journal enters the change there. A returned error stops the commit,
// the destination untouched.
using BeforeRename = std::function<FileError(const std::string& tempPath)>;

// A new file that replaces `target` (or takes its name, when there is none)
// once Commit succeeds. Until then the target is untouched; a stream that is
// destroyed without a successful Commit deletes its temporary file.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates the temporary file in the target's folder. False when it
  // cannot be created.
  bool Begin(const std::string& target);

  // Hashes the content as it is written, so that the finished file need
  // not be read again for its hash (see contentHash()). Called after Begin,
  // before the first write.
  void HashAsWritten();

  bool Write(const void* data, std::size_t size);
  bool WriteInt32(std::int32_t value);
  // Overwrites four bytes already written at `offset` (a count that is
  // known only at the end). The content hashed as written is then no
  // longer the file's: contentHash() gives none.
  bool PatchInt32At(std::uint64_t offset, std::int32_t value);

  // The hash of every byte written, when HashAsWritten was asked for and
  // nothing was patched; none otherwise. Complete once Commit has written
  // the last bytes out: in its BeforeRename, or after it.
  std::optional<ContentHash> contentHash() const;

  struct CommitOptions {
    bool replaceExisting = true;  // false: fail if the target exists
    bool readOnly = false;        // the new file is read-only
    std::optional<FileTimeStamp> lastWriteTime;  // else the time of writing
    // The new file's attributes exactly (read-only, hidden, system,
    // archive; file_ops.h), in place of `readOnly`; and its permission
    // bits, where the system keeps them. Set before it takes its name.
    std::optional<std::uint32_t> attributes;
    std::optional<std::uint32_t> mode;
    BeforeRename beforeRename;                   // none: nothing is called
    // False for the run's own notes (the marker of a run at work, the run
    // folder's copy of the log block), which a power cut may lose without
    // harm: neither flushed to the disk nor renamed written-through.
    bool durable = true;
    // False: the file is flushed, but its rename is not written through;
    // a rename that follows in the same folder and is written through
    // takes it to the disk with it.
    bool renameWrittenThrough = true;
  };

  // The new content is put in place by CommitReplacement, which only the
  // file layer and the journal see (file_changes.h).

  // Drops the new content: closes and deletes the temporary file.
  void Abandon();

  const std::string& tempPath() const { return tempPath_; }
  const std::string& target() const { return target_; }
  // Why the file was stopped; none if nothing stopped it.
  const FileError& error() const { return error_; }

 private:
  friend bool CommitReplacement(ReplacementFile& file, const CommitOptions& options);
  friend bool FinishReplacement(ReplacementFile& file, const CommitOptions& options);

  // Writes out the buffer, flushes the file to disk (unless not `durable`),
  // closes it and renames it over the target. False, with the target as it
  // was and the temporary file removed, when any of that fails; error()
  // then tells why.
  bool Commit(const CommitOptions& options);
  // The first part of Commit alone: the file complete and closed under its
  // temporary name (its time, flush and flag as `options` say), so that
  // several files can be entered in the journal together before any takes
  // its name. A Commit that follows goes on from there. False as Commit.
  bool Finish(const CommitOptions& options);

  bool Drain();
  // Marks the file failed, with the error of the call that failed.
  void FailWrite();
  // Stops the commit with `error` (an unexplained one when none): the
  // temporary file goes. Gives false.
  bool Fail(FileError error);

  void* handle_ = nullptr;  // the file layer's handle; null when closed
  std::string target_;
  std::string tempPath_;
  std::vector<char> buffer_;
  std::uint64_t onDisk_ = 0;  // bytes written to the file, before those in buffer_
  std::unique_ptr<ContentHasher> hasher_;  // HashAsWritten: every byte written
  bool failed_ = false;
  bool finished_ = false;  // Finish done: complete and closed under its temporary name
  FileError error_;
};

// The run's own notes are written by WriteNote, which only the layers that
// write the run's own files see (own_file_writes.h).

// What became of reading a whole file.
enum class WholeFileRead {
  kRead,     // every byte is in `out`
  kMissing,  // neither the file nor, perhaps, its folder is there
  kFailed,   // it is there but could not be read through: the open (after
             // the retries of a transient lock), a read or the close failed
};

// Reads a whole file into `out`. `error`, when not null, gets why it was
// missing or failed.
WholeFileRead ReadWholeFile(const std::string& path, std::string* out, FileError* error = nullptr);

// Hashes the file's whole content, read start to end in large blocks. False,
// with `error` (when not null) telling why, when it cannot be opened, a read
// fails or the close fails: then `hash` is left as it was.
bool HashFile(const std::string& path, ContentHash* hash, FileError* error);

// The program's own files are read back a line at a time, within a limit
// (fileio/line_reader.h), never whole.
