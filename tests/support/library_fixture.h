// Builders and decoders for the moving-load and response-spectra library
// files, so that a test states the records in and the records out, and a
// scratch layout of program folder, staging folder and user folder with the
// context pointing at it.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "settings/install_context.h"

// A name field as a message shows it: a NUL as "\0".
std::string Printable(const std::string& name);

std::string Int32Bytes(std::int32_t value);
std::string Float64Bytes(double value);

// ---- moving-load library: int32 count, int32 name length, records ----

struct MovingLoadEntry {
  double first;
  std::int32_t second;
  double third;
};

struct MovingLoad {
  // The 32-byte name field without its trailing NULs: it may hold bytes
  // after a NUL ("A\0tail") or fill all 32 bytes.
  std::string name;
  std::vector<MovingLoadEntry> entries;
};
bool operator==(const MovingLoad& a, const MovingLoad& b);
std::ostream& operator<<(std::ostream& out, const MovingLoad& load);

// A moving load of `entries` entries whose values follow from `seed`, so
// that two records of one name can be told apart.
MovingLoad Load(const std::string& name, int entries, int seed);

std::string MovingLoadHeaderBytes(std::int32_t count, std::int32_t nameLength = 32);
std::string MovingLoadRecordBytes(const MovingLoad& load);  // 36 + 20n bytes
// The header counting the records, then the records.
std::string MovingLoadLibraryBytes(const std::vector<MovingLoad>& loads);
// The records of a library file. A header that does not count exactly the
// records the file holds, a name length other than 32, or bytes after the
// last record fail the calling test: a merged library has none of these.
std::vector<MovingLoad> DecodeMovingLoadLibrary(const std::string& bytes);

// ---- response-spectra library: int32 count, records ----

struct Spectrum {
  std::string name;  // the 80-byte name field without its trailing NULs
  std::vector<double> first;
  std::vector<double> second;  // as many values as `first`
};
bool operator==(const Spectrum& a, const Spectrum& b);
std::ostream& operator<<(std::ostream& out, const Spectrum& spectrum);

Spectrum Spec(const std::string& name, int points, int seed);

std::string SpectrumRecordBytes(const Spectrum& spectrum);  // 84 + 16n bytes
std::string SpectraLibraryBytes(const std::vector<Spectrum>& spectra);
std::vector<Spectrum> DecodeSpectraLibrary(const std::string& bytes);

// ---- where the merges look ----

// A library's three files.
struct LibraryPaths {
  std::string staged;
  std::string user;
  std::string backup;
};

// The bytes of a file, or nothing when it is missing.
std::optional<std::string> FileBytes(const std::string& path);

// A program folder with its empty "temp_databases\" and a user folder, in a
// scratch folder, and the run that points at them.
class LibraryFolders {
 public:
  LibraryFolders();

  const std::string& root() const { return dir_.path(); }
  std::string staging() const { return dir_ / "prog/temp_databases/"; }
  std::string userDir() const { return dir_ / "user/"; }
  LibraryPaths movingLoad() const;
  LibraryPaths spectra() const;
  // Names of temporary files left anywhere below the scratch folder.
  std::string TempFilesLeft() const;
  // The run handed to the merges; a case may change its fields.
  InstallContext& context() { return context_; }
  const InstallContext& context() const { return context_; }

 private:
  TempDir dir_;
  InstallContext context_;
};

// Runs `merge` once for each file-layer call it makes, on fresh copies of
// `shipped` and `user` (no user's library when `user` is empty), with that
// call failing (once, then from there on). After each run the user's
// library is as it was or `merged`, and then its backup holds what it was
// (a library installed where there was none has no backup); the staged
// library is gone or as it was. After a single failure no temporary file is
// left, and a user's library that is not `merged` still has the staged
// library beside it, for the next run. The run that meets no failure merges
// and gives 1.
void ExpectMergeSafeUnderFaults(int (*merge)(const InstallContext&), const LibraryFolders& folders, const LibraryPaths& paths,
                                const std::string& shipped, const std::optional<std::string>& user,
                                const std::string& merged);
