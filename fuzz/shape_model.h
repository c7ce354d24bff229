// What the shape database merge and the legacy migration must leave on disk,
// worked out from their rules on the bytes of the files alone, so that the
// fuzz targets can compare it with what the code under test did.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"

constexpr std::size_t kShapeRecordBytes = 228;
constexpr std::size_t kShapeNameBytes = 32;

// The counted records of a shape database, 228 bytes each.
struct ShapeDb {
  std::vector<std::string> records;
};

// Nothing when the file is malformed: shorter than its 4-byte count, or than
// the records that count promises. A count of 0 or less means no records;
// bytes after the last counted record are no data.
std::optional<ShapeDb> ParseShapeDb(const std::string& bytes);

// The first version slot, from record 2 on, that lies further than 0.001
// from zero (0 when there is none).
double ShapeDbVersion(const ShapeDb& db);

// The version truncated to tenths plus 0.05 (tenths clamped to the int32
// range, NaN as 0).
double CarryOverMarkFor(double version);

std::set<std::string> ShapeNames(const ShapeDb& db);

// The records of `base`, then those of `extra` whose names no set of
// `known` holds, each with `mark` in its version slot when there is one;
// the count is theirs.
std::string ExtendedShapeDb(const ShapeDb& base, const ShapeDb& extra,
                            const std::vector<std::set<std::string>>& known, std::optional<double> mark);

// The keys (FolderState) of the files one shape merge deals with.
struct ShapeMergeFiles {
  std::string fileName;   // as passed to the merge
  std::string staged;
  std::string user;
  std::string reference;
};

// Comparisons that cannot be made (a failing read) count as files that
// differ; a model of a run with a failing file operation says which failed.
struct ShapeCompareFailures {
  bool userWithStaged = false;
  bool userWithReference = false;
};

// Applies to `state` what MergeShapeDatabase must do. A malformed staged
// file, user's copy or (when it is needed) reference database changes
// nothing, and neither does a folder in the user's copy's place.
void ModelShapeMerge(FolderState& state, const ShapeMergeFiles& files, ShapeCompareFailures failures = {});

// Applies to `state` what MigrateLegacyDatabase must do to `target` with the
// legacy database `legacy`: nothing unless both are well-formed; then
// `backup` holds the target's old bytes and the target gains the legacy
// records it lacks, unchanged.
void ModelLegacyMigration(FolderState& state, const std::string& target, const std::string& backup,
                          const std::string& legacy);

// The backup keys: the last three characters replaced by "bak", and the
// special form of "aiscdb32.fil".
std::string BakKey(const std::string& key);
std::string SpecialBackupKey(const std::string& key);
