// A scratch folder for a test, removed with everything in it at the end,
// and small helpers to lay out and inspect files in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, ending in the platform's separator.
  const std::string& path() const { return path_; }
  // path() followed by `relative` (which may use either separator).
  std::string operator/(const std::string& relative) const { return path_ + relative; }

 private:
  std::string path_;
};

// Bytes that differ from position to position, so that a byte read, written
// or compared at the wrong place shows; another seed gives other bytes.
std::string Pattern(std::size_t size, unsigned seed = 0);

// Direct file access for tests, independent of the code under test.
void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);  // "" when missing
bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
void MakeDirectory(const std::string& path);
// Removes a folder and everything in it, read-only files included.
void RemoveTree(const std::string& path);
void SetReadOnly(const std::string& path, bool readOnly);
bool IsReadOnly(const std::string& path);
// Sets the last-write time, in seconds from an arbitrary fixed origin.
void SetWriteTime(const std::string& path, long long seconds);
// The same in milliseconds from that origin, for times apart by less than
// a second.
void SetWriteTimeMs(const std::string& path, long long milliseconds);
// Makes the file `path` `size` bytes long, its bytes kept and zeros after
// them, without writing the zeros (a sparse file where the system has
// them): a file as large as a test needs, for no disk.
void GrowFile(const std::string& path, std::uint64_t size);
// Makes a symbolic link `link` to the file `target`. False where the system
// (or the user's rights, on Windows) allows none.
bool MakeFileLink(const std::string& target, const std::string& link);
// True in a Windows test program that Wine runs: where Wine is known to
// differ from Windows, a contract case says so and stops.
bool RunningUnderWine();

// A pipe at a path the file layer takes, as a user could put one where a
// file is expected: a FIFO named `name` in `folder` on POSIX, a named pipe
// (\\.\pipe\...) on Windows. This end is held open while it lives, so that
// an open of the other end never waits for it.
class TestPipe {
 public:
  TestPipe(const std::string& folder, const std::string& name);
  ~TestPipe();
  TestPipe(const TestPipe&) = delete;
  TestPipe& operator=(const TestPipe&) = delete;

  bool made() const { return made_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool made_ = false;
  void* end_ = nullptr;  // this end: a descriptor (as a pointer) or a handle
};

// Copies the folder `from` to `to` (which must not be there yet) with
// everything below it, keeping each file's bytes, read-only flag and
// last-write time, as an administrator's copy of an installation does.
void CopyTree(const std::string& from, const std::string& to);

// Names in a folder, sorted.
std::string ListFolder(const std::string& path);

// Every file below a folder: its path relative to the folder (with `/`)
// and its bytes.
std::map<std::string, std::string> FolderSnapshot(const std::string& path);

// What a run may change about an entry below a folder: its bytes (none for
// a folder), its read-only flag and its last-write time.
struct EntryState {
  bool folder = false;
  std::string bytes;
  bool readOnly = false;
  long long writeTime = 0;  // in the file system's own units
  bool operator==(const EntryState& o) const {
    return folder == o.folder && bytes == o.bytes && readOnly == o.readOnly && writeTime == o.writeTime;
  }
  bool operator!=(const EntryState& o) const { return !(*this == o); }
};

// Every file and folder below a folder, by its relative path (with `/`).
std::map<std::string, EntryState> FolderStates(const std::string& path);

// The paths whose entries differ between two FolderStates, and how; "" when
// they agree.
std::string StateDifferences(const std::map<std::string, EntryState>& before,
                             const std::map<std::string, EntryState>& after);

// Makes `path` the current folder while it lives.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::string& path);
  ~CurrentFolder();
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  std::string saved_;
};
