// Helpers shared by the fuzz targets: splitting one input into several
// files, a scratch folder reused by every run of a process, and a snapshot
// of a folder tree that a target compares with the state it expects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Splits a fuzz input into `count` parts at the separator bytes "\xff\xfe"
// (missing parts are empty), so that one input can describe several files.
std::vector<std::string> SplitInput(const std::uint8_t* data, std::size_t size, std::size_t count);

// The fuzz input as most targets read it: leading control bytes (0 where
// the input is shorter) that choose the situation, then `partCount` parts.
struct FuzzInput {
  std::vector<std::uint8_t> control;
  std::vector<std::string> parts;

  bool Bit(std::size_t byte, int bit) const { return (control[byte] >> bit) & 1; }
};
FuzzInput ReadFuzzInput(const std::uint8_t* data, std::size_t size, std::size_t controlBytes,
                        std::size_t partCount);

// The reverse of ReadFuzzInput, for the seed generator. Nothing when a part
// other than the last holds the separator, as the target would then see
// other parts.
std::optional<std::string> JoinFuzzInput(const std::vector<std::uint8_t>& control,
                                         const std::vector<std::string>& parts);

// Stops the process with a message when `condition` is false, so that
// libFuzzer keeps the input as a crash.
#define FUZZ_CHECK(condition, what) \
  ((condition) ? (void)0 : FuzzFailure(__FILE__, __LINE__, #condition, (what)))
[[noreturn]] void FuzzFailure(const char* file, int line, const char* condition, const std::string& what);

// A scratch folder made once per process and removed at its exit. The
// targets lay their files out below it again for every input.
const std::string& ScratchRoot();  // ends in a separator
// Empties `relative` below the scratch root (creating it when missing).
void ClearScratchFolder(const std::string& relative);

// Puts a file below the scratch root (`relative` uses '/').
void PutFile(const std::string& relative, const std::string& bytes, bool readOnly = false);
void PutFolder(const std::string& relative);

// The files and folders below the scratch root. Keys are relative paths with
// '/' and the letters A to Z in lower case, as the file services resolve
// names without regard to case; two entries that differ only in case stop
// the process.
struct FolderState {
  std::map<std::string, std::string> files;  // path -> bytes
  std::set<std::string> folders;

  // Nothing when no file has that key.
  std::optional<std::string> File(const std::string& key) const;
  void SetFile(const std::string& key, const std::string& bytes) { files[key] = bytes; }
  void RemoveFile(const std::string& key) { files.erase(key); }
};
FolderState SnapshotScratch();
std::string FoldKey(const std::string& relative);
// The letters a to z in upper case, for a name that is on disk in another
// case than the code under test asks for.
std::string UpperCase(std::string name);

// Stops the process, listing the differences, unless the two states are the
// same. A temporary file of the file services (~kelmtmp.) is named as such.
void ExpectState(const FolderState& actual, const FolderState& expected, const std::string& what);

// After a run in which a file operation failed, what no failure may break:
//   - each user's file of `guarded` that existed and changed has one of its
//     backups holding its old bytes;
//   - each backup holds what it held before or the old bytes of its file;
//   - every other file outside `ignoredFolder` (a key prefix: the staging
//     folder, whose files are the product's, not the user's) is as it was
//     or as one of `outcomes` has it: the states that runs without the
//     failure reach, also when the failure only turned a comparison into
//     one that counts as "differ";
//   - a temporary file is left only when `tempFilesMayStay`.
struct GuardedFile {
  std::string file;
  std::vector<std::string> backups;
};
void ExpectSafeAfterFault(const FolderState& actual, const FolderState& before,
                          const std::vector<FolderState>& outcomes, const std::vector<GuardedFile>& guarded,
                          const std::string& ignoredFolder, bool tempFilesMayStay, const std::string& what);

// Little-endian fields, as the database formats store them.
std::string Int32Field(std::int32_t value);
std::string Float64Field(double value);
std::int32_t Int32At(const std::string& bytes, std::size_t offset);
double Float64At(const std::string& bytes, std::size_t offset);

// A record name as the merges compare it: the bytes before the first NUL
// (all of them when there is none), with a to z folded to upper case.
std::string RecordKey(const std::string& field);
