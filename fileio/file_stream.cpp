#include "fileio/file_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "fileio/path_rules.h"
#include "fileio/aligned_buffer.h"
#include "fileio/little_endian.h"
#include "fileio/retry.h"
#include "fileio/system_time.h"
#include "platform/fileapi.h"
#include "platform/temp_names.h"

namespace {

constexpr std::size_t kBufferSize = 1 << 18;
// A block large enough that a large file is hashed in few reads.
constexpr std::size_t kHashBlock = 1 << 20;
constexpr plat::DWORD kMaxChunk = 1u << 30;

// Copies of large blocks (the kernel's into a read buffer, the C library's
// memcpy) run several times slower on some processors when source and
// destination do not sit alike against a cache line. Buffers start on one; a
// large read goes straight into the caller's memory only when that does too,
// and a copy out of a buffer into memory that sits otherwise goes in pieces
// small enough for the library to move them with vector instructions
// (memmove, which the compiler does not expand into string instructions).
constexpr std::size_t kUnalignedPiece = 2048;

void CopyBlock(char* dst, const char* src, std::size_t size) {
  if ((reinterpret_cast<std::uintptr_t>(dst) - reinterpret_cast<std::uintptr_t>(src)) % kCacheLine == 0) {
    std::memcpy(dst, src, size);
    return;
  }
  for (std::size_t done = 0; done < size; done += kUnalignedPiece) {
    std::memmove(dst + done, src + done, std::min(kUnalignedPiece, size - done));
  }
}

// The layer's handle as the streams keep it: null when closed.
void* Kept(plat::HANDLE h) { return h == plat::INVALID_HANDLE_VALUE ? nullptr : h; }

// The error of the file-layer call that just failed.
FileError LastError() { return ErrorFromCode(plat::GetLastError()); }

// The error of a read that failed; a read fault when the layer gave none.
FileError ReadError() {
  const plat::DWORD code = plat::GetLastError();
  return ErrorFromCode(code ? code : plat::ERROR_READ_FAULT);
}

}  // namespace

// ---- InputFile ----

InputFile::~InputFile() { Close(); }

bool InputFile::Open(const std::string& path) {
  Close();
  failed_ = atEnd_ = false;
  error_ = FileError{};
  pos_ = len_ = 0;
  handle_ = Kept(plat::CreateFileA(path.c_str(), plat::GENERIC_READ, plat::OPEN_EXISTING));
  if (!handle_) error_ = LastError();
  return handle_ != nullptr;
}

bool InputFile::Fill() {
  if (failed_ || atEnd_ || !IsOpen()) return false;
  // The buffer comes with the first read that needs it: a file read only in
  // large blocks never has one.
  if (!buffer_.allocated()) buffer_.Allocate(kBufferSize);
  plat::DWORD got = 0;
  if (!plat::ReadFile(handle_, buffer_.data(), static_cast<plat::DWORD>(kBufferSize), &got)) {
    failed_ = true;
    error_ = ReadError();
    return false;
  }
  if (got == 0) {
    atEnd_ = true;
    return false;
  }
  pos_ = 0;
  len_ = got;
  return true;
}

std::size_t InputFile::ReadSome(void* out, std::size_t size) {
  char* dst = static_cast<char*>(out);
  std::size_t done = 0;
  while (done < size) {
    if (pos_ == len_) {
      // A large read into aligned memory bypasses the buffer.
      if (size - done >= kBufferSize && IsCacheAligned(dst + done) && IsOpen() && !failed_ && !atEnd_) {
        plat::DWORD got = 0;
        const auto want = static_cast<plat::DWORD>(std::min<std::size_t>(size - done, kMaxChunk));
        if (!plat::ReadFile(handle_, dst + done, want, &got)) {
          failed_ = true;
          error_ = ReadError();
          break;
        }
        if (got == 0) {
          atEnd_ = true;
          break;
        }
        done += got;
        continue;
      }
      if (!Fill()) break;
    }
    const std::size_t n = std::min(size - done, len_ - pos_);
    CopyBlock(dst + done, buffer_.data() + pos_, n);
    pos_ += n;
    done += n;
  }
  return done;
}

bool InputFile::Read(void* out, std::size_t size) { return ReadSome(out, size) == size; }

bool InputFile::ReadInt32(std::int32_t* value) {
  unsigned char b[4];
  if (!Read(b, 4)) return false;
  *value = Int32At(b);
  return true;
}

bool InputFile::SizeBeforeReading(std::uint64_t* size) {
  if (!IsOpen() || failed_ || len_ != 0) return false;
  std::int64_t end = 0;
  if (!plat::SetFilePointerEx(handle_, 0, &end, plat::FILE_END) || end < 0) return false;
  if (!plat::SetFilePointerEx(handle_, 0, nullptr, plat::FILE_BEGIN)) {
    failed_ = true;
    error_ = ReadError();
    return false;
  }
  *size = static_cast<std::uint64_t>(end);
  return true;
}

bool InputFile::Close() {
  if (!IsOpen()) return !failed_;
  const bool closed = plat::CloseHandle(handle_) != 0;
  if (!closed && error_.none()) error_ = LastError();
  handle_ = nullptr;
  return closed && !failed_;
}

// ---- ReplacementFile ----

void ReplacementFile::FailWrite() {
  failed_ = true;
  error_ = LastError();
}

ReplacementFile::~ReplacementFile() { Abandon(); }

bool ReplacementFile::Begin(const std::string& target) {
  Abandon();
  target_ = target;
  failed_ = false;
  error_ = FileError{};
  onDisk_ = 0;
  finished_ = false;
  hasher_.reset();
  buffer_.clear();
  buffer_.reserve(kBufferSize);
  const std::string stem = FolderPart(target) + plat::TempNameFor(NamePart(target));
  // A name that a killed earlier run left behind is passed over.
  for (int n = 1; n <= 100; ++n) {
    const std::string candidate = stem + std::to_string(n);
    handle_ = Kept(plat::CreateFileA(candidate.c_str(), plat::GENERIC_WRITE, plat::CREATE_NEW));
    if (handle_) {
      tempPath_ = candidate;
      return true;
    }
    error_ = LastError();
    if (!error_.is(ErrorKind::kExists)) break;
  }
  return false;
}

bool ReplacementFile::Drain() {
  // Bytes are hashed as they leave for the file, in large blocks.
  if (hasher_) hasher_->Add(buffer_.data(), buffer_.size());
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const auto chunk = static_cast<plat::DWORD>(std::min<std::size_t>(buffer_.size() - done, kMaxChunk));
    plat::DWORD written = 0;
    if (!plat::WriteFile(handle_, buffer_.data() + done, chunk, &written) || written != chunk) {
      FailWrite();
      return false;
    }
    done += chunk;
  }
  onDisk_ += buffer_.size();
  buffer_.clear();
  return true;
}

void ReplacementFile::HashAsWritten() { hasher_.reset(new ContentHasher); }

std::optional<ContentHash> ReplacementFile::contentHash() const {
  ContentHash hash;
  if (!hasher_ || !hasher_->Finish(&hash)) return std::nullopt;
  return hash;
}

bool ReplacementFile::Write(const void* data, std::size_t size) {
  if (failed_ || !handle_) return false;
  const char* src = static_cast<const char*>(data);
  if (buffer_.size() + size > kBufferSize) {
    if (!Drain()) return false;
  }
  // A large block goes to the file as it is, without a copy: one as large
  // as the buffer, or most of one when the buffer holds nothing.
  if (size < kBufferSize && !(buffer_.empty() && size >= kBufferSize / 2)) {
    buffer_.insert(buffer_.end(), src, src + size);
    return true;
  }
  if (hasher_) hasher_->Add(src, size);
  while (size > 0) {
    const auto chunk = static_cast<plat::DWORD>(std::min<std::size_t>(size, kMaxChunk));
    plat::DWORD written = 0;
    if (!plat::WriteFile(handle_, src, chunk, &written) || written != chunk) {
      FailWrite();
      return false;
    }
    src += chunk;
    size -= chunk;
    onDisk_ += chunk;
  }
  return true;
}

bool ReplacementFile::WriteInt32(std::int32_t value) {
  char b[4];
  PutInt32(b, value);
  return Write(b, 4);
}

bool ReplacementFile::PatchInt32At(std::uint64_t offset, std::int32_t value) {
  if (failed_ || !handle_) return false;
  hasher_.reset();
  char b[4];
  PutInt32(b, value);
  if (offset >= onDisk_ && offset + 4 <= onDisk_ + buffer_.size()) {
    std::memcpy(buffer_.data() + (offset - onDisk_), b, 4);
    return true;
  }
  plat::DWORD written = 0;
  if (!Drain() || !plat::SetFilePointerEx(handle_, static_cast<std::int64_t>(offset), nullptr, plat::FILE_BEGIN) ||
      !plat::WriteFile(handle_, b, 4, &written) || written != 4 ||
      !plat::SetFilePointerEx(handle_, 0, nullptr, plat::FILE_END)) {
    FailWrite();
    return false;
  }
  return true;
}

bool ReplacementFile::Fail(FileError error) {
  error_ = error.none() ? UnexplainedError() : error;
  Abandon();
  return false;
}

bool ReplacementFile::Finish(const CommitOptions& options) {
  // The error of the first step that fails, taken before anything else can
  // overwrite it.
  if (finished_) return true;
  if (failed_ || !handle_) return Fail(error_);
  if (!Drain()) return Fail(error_);
  if (options.lastWriteTime) {
    const plat::FILETIME time = SystemTimeOf(*options.lastWriteTime);
    if (!plat::SetFileTime(handle_, &time)) return Fail(LastError());
  }
  if (options.mode && !plat::SetFileModeByHandle(handle_, *options.mode)) return Fail(LastError());
  if (options.durable && !plat::FlushFileBuffers(handle_)) return Fail(LastError());
  const bool closed = plat::CloseHandle(handle_) != 0;
  handle_ = nullptr;
  if (!closed) return Fail(LastError());
  if (options.attributes) {
    const plat::DWORD attributes = *options.attributes ? *options.attributes : plat::FILE_ATTRIBUTE_NORMAL;
    if (!plat::SetFileAttributesA(tempPath_.c_str(), attributes)) return Fail(LastError());
  } else if (options.readOnly && !plat::SetFileAttributesA(tempPath_.c_str(), plat::FILE_ATTRIBUTE_READONLY)) {
    return Fail(LastError());
  }
  finished_ = true;
  return true;
}

bool ReplacementFile::Commit(const CommitOptions& options) {
  if (!Finish(options)) return false;
  if (options.beforeRename) {
    const FileError refused = options.beforeRename(tempPath_);
    if (!refused.none()) return Fail(refused);
  }
  const plat::DWORD flags = (options.replaceExisting ? plat::MOVEFILE_REPLACE_EXISTING : 0) |
                            (options.durable && options.renameWrittenThrough ? plat::MOVEFILE_WRITE_THROUGH : 0);
  const FileError moved =
      RetryTransient(target_, [&] { return plat::MoveFileExA(tempPath_.c_str(), target_.c_str(), flags) != 0; });
  // A target that exists refuses a move that may not replace it.
  if (!moved.none()) return Fail(moved.is(ErrorKind::kExists) ? ErrorFromCode(plat::ERROR_FILE_EXISTS) : moved);
  tempPath_.clear();
  finished_ = false;
  return true;
}

void ReplacementFile::Abandon() {
  if (handle_) {
    plat::CloseHandle(handle_);
    handle_ = nullptr;
  }
  if (!tempPath_.empty()) {
    // A delete that fails is tried once more, so that no single failure
    // leaves the temporary file behind (a run after a crash removes one).
    for (int attempt = 0; attempt < 2; ++attempt) {
      plat::SetFileAttributesA(tempPath_.c_str(), plat::FILE_ATTRIBUTE_NORMAL);
      const FileError removed = RetryTransient(tempPath_, [&] { return plat::DeleteFileA(tempPath_.c_str()) != 0; });
      if (removed.none() || removed.is(ErrorKind::kMissing)) break;
    }
    tempPath_.clear();
  }
  finished_ = false;
  buffer_.clear();
}

WholeFileRead ReadWholeFile(const std::string& path, std::string* out, FileError* error) {
  FileError unused;
  FileError& why = error ? *error : unused;
  why = FileError{};
  out->clear();
  InputFile in;
  const FileError opened = RetryTransient(path, [&] { return in.Open(path); });
  if (!opened.none()) {
    why = opened;
    return opened.notThere() ? WholeFileRead::kMissing : WholeFileRead::kFailed;
  }
  char chunk[1 << 16];
  for (;;) {
    const std::size_t n = in.ReadSome(chunk, sizeof chunk);
    if (n == 0) break;
    out->append(chunk, n);
  }
  const bool readAll = in.atEnd() && !in.failed();
  const bool closed = in.Close();
  if (readAll && closed) return WholeFileRead::kRead;
  out->clear();
  why = in.error().none() ? ReadError() : in.error();
  return WholeFileRead::kFailed;
}

bool HashFile(const std::string& path, ContentHash* hash, FileError* error) {
  FileError ignored;
  if (!error) error = &ignored;
  *error = FileError{};
  InputFile in;
  if (!in.Open(path)) {
    *error = in.error();
    return false;
  }
  ContentHasher hasher;
  AlignedBuffer block(kHashBlock);
  for (;;) {
    const std::size_t got = in.ReadSome(block.data(), kHashBlock);
    hasher.Add(block.data(), got);
    if (got < kHashBlock) break;
  }
  const bool readFailed = in.failed();
  if (!in.Close() || readFailed) {
    *error = in.error().none() ? UnexplainedError() : in.error();
    return false;
  }
  if (!hasher.Finish(hash)) {
    *error = UnexplainedError();
    return false;
  }
  return true;
}
