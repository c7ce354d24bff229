// Generated inputs for the benchmarks: large files of known content, shape
// databases, moving-load and response-spectra libraries, and a whole sample
// installation. Everything is deterministic, so that two runs measure the
// same bytes.
//
// The user's files share half of their names with the shipped ones: every
// even record of a user's file carries a shipped name in lower case (which
// the merges take as the same name and drop), every odd record a name of
// its own (which the merges carry over).
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// ---- plain files ----

// `size` bytes of pseudo-random data.
void WriteRandomFile(const std::string& path, std::uint64_t size, std::uint32_t seed);
// A byte-for-byte copy of `from`, with its last byte changed when `changeLast`.
void CopyFileChangingLast(const std::string& from, const std::string& to, bool changeLast);
std::uint64_t FileSize(const std::string& path);
void CopyFile(const std::string& from, const std::string& to);
void MakeFolders(const std::string& path);
void RemoveAll(const std::string& path);
// A fresh scratch folder below $TMPDIR (or /tmp), ending in '/'.
std::string MakeScratchFolder(const std::string& stem);

// ---- shape databases ----

constexpr std::int32_t kShippedShapeRecords = 10000;

// The shipped database: `count` records "SHAPE000000"..., version 2.0.
void WriteShippedShapes(const std::string& path, std::int32_t count);
// A user's database of `count` records, half of them named as records of a
// shipped database of `shippedCount` records; its version is `version`.
void WriteUserShapes(const std::string& path, std::int32_t count, std::int32_t shippedCount, double version);

// A user's database of `count` records, `shared` of them (every other one
// from the first) named as records of the shipped database.
void WriteUserShapesSharing(const std::string& path, std::int32_t count, std::int32_t shared);

// ---- moving-load library: 10 entries per record ----

constexpr std::int32_t kMovingLoadEntries = 10;
void WriteShippedMovingLoads(const std::string& path, std::int32_t count);
void WriteUserMovingLoads(const std::string& path, std::int32_t count, std::int32_t shippedCount);

// ---- response-spectra library: 55 points per spectrum ----

constexpr std::int32_t kSpectrumPoints = 55;
void WriteShippedSpectra(const std::string& path, std::int32_t count);
void WriteUserSpectra(const std::string& path, std::int32_t count, std::int32_t shippedCount);

// ---- a sample installation ----

// Lays out below `root` (ending in '/') a program folder "prog/" with its
// settings file, its staging folders and region defaults, and the user's
// folders "db/", "lib/" and "wood/": every database and library of the
// install list staged, fourteen shape databases of 10,000 shipped records
// against user's copies of `userShapeRecords` records, the libraries at ten
// times their shipped size, the legacy database, whole databases, list files
// and the default files of region 0. Gives the program folder.
std::string LayOutInstallation(const std::string& root, std::int32_t userShapeRecords);

// Lays out below `root` (ending in '/') a program folder "prog/" whose
// settings file names "db/" for every folder, with one staged shape database
// "gen_db32.fil" of 10,000 records and the user's copy of
// `userShapeRecords` records, `shared` of them under shipped names: a run
// there merges that one database. Gives the program folder.
std::string LayOutMergeInstallation(const std::string& root, std::int32_t userShapeRecords, std::int32_t shared);

// ---- a run's journal ----

// Lays out below `root` (ending in '/') a program folder "prog/" whose runs
// folder holds one run folder, its journal of `lines` lines or as many
// whole lines as `maxBytes` holds, whichever is fewer: where the run was
// made, the program folder's line, then entries of files in the program
// folder, each followed by its done line (every other one a replaced file
// whose pre-run copy is not there, the others installed files that are
// gone). Gives the program folder; `written`, the lines written.
std::string LayOutLongJournal(const std::string& root, std::uint64_t lines, std::uint64_t maxBytes,
                              std::uint64_t* written);

}  // namespace bench
