/*
 * Works on whole files held as strings: the bytes are split into records, the shipped version
 * gives the mark for carried-over records, and a new file is put together from the shipped records
 * and the user's own. The two Model functions apply this to a FolderState. Each reads and parses
 * what it needs before its first change, so a rejected input leaves the state as it was.
 */
#include "fuzz/shape_model.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The slot is the last eight bytes of the 228-byte record.
constexpr std::size_t kVersionSlot = 220;

double VersionSlotOf(const std::string& record) { return Float64At(record, kVersionSlot); }

bool KnownIn(const std::string& key, const std::vector<std::set<std::string>>& known) {
  for (const auto& names : known) {
    if (names.count(key)) return true;
  }
  return false;
}

}  // namespace

std::optional<ShapeDb> ParseShapeDb(const std::string& bytes) {
  if (bytes.size() < 4) return std::nullopt;
  const std::int32_t count = Int32At(bytes, 0);
  ShapeDb db;
  if (count <= 0) return db;
  // A count of 0 or less has returned by now, so the cast cannot turn a negative into a huge
  // number. Dividing avoids an overflowing product: 460 bytes hold (460 - 4) / 228 = 2 records, so
  // a count of 3 is malformed.
  if ((bytes.size() - 4) / kShapeRecordBytes < static_cast<std::uint64_t>(count)) return std::nullopt;
  for (std::int32_t k = 0; k < count; ++k) db.records.push_back(bytes.substr(4 + kShapeRecordBytes * k, kShapeRecordBytes));
  return db;
}

double ShapeDbVersion(const ShapeDb& db) {
  for (std::size_t k = 2; k < db.records.size(); ++k) {
    const double slot = VersionSlotOf(db.records[k]);
    // Negated so that a NaN slot is taken as the version; a plain "> 0.001" would skip it.
    if (!(std::fabs(slot) <= 0.001)) return slot;
  }
  // Every slot from record 2 on is within 0.001 of zero: the last one read
  // is the version, as the rule keeps taking slots while it is that small.
  return db.records.size() > 2 ? VersionSlotOf(db.records.back()) : 0.0;
}

double CarryOverMarkFor(double version) {
  const double scaled = version * 10.0;
  std::int32_t tenths;
  // Converting NaN or an out-of-range double to int32 is undefined, so these cases are settled
  // before the cast. A version of 3.27 gives 32 tenths and a mark of about 3.25; version 0 gives
  // 0.05.
  if (std::isnan(scaled)) {
    tenths = 0;
  } else if (scaled >= 2147483647.0) {
    tenths = std::numeric_limits<std::int32_t>::max();
  } else if (scaled <= -2147483648.0) {
    tenths = std::numeric_limits<std::int32_t>::min();
  } else {
    tenths = static_cast<std::int32_t>(std::trunc(scaled));
  }
  return tenths / 10.0 + 0.05;
}

std::set<std::string> ShapeNames(const ShapeDb& db) {
  std::set<std::string> names;
  for (const std::string& record : db.records) names.insert(RecordKey(record.substr(0, kShapeNameBytes)));
  return names;
}

// `known` is not extended along the way, so two records of `extra` with the same new name are both
// kept. Records of `base` are never filtered. With 3 in `base` and 2 in `extra`, one of them
// known, the count is 4.
std::string ExtendedShapeDb(const ShapeDb& base, const ShapeDb& extra,
                            const std::vector<std::set<std::string>>& known, std::optional<double> mark) {
  std::string body;
  std::int32_t count = static_cast<std::int32_t>(base.records.size());
  for (const std::string& record : base.records) body += record;
  for (std::string record : extra.records) {
    if (KnownIn(RecordKey(record.substr(0, kShapeNameBytes)), known)) continue;
    if (mark) record.replace(kVersionSlot, 8, Float64Field(*mark));
    body += record;
    ++count;
  }
  return Int32Field(count) + body;
}

// "db/gen_db32.fil" becomes "db/gen_db32.bak". The key must have at least three characters, and
// four for the special form.
std::string BakKey(const std::string& key) { return key.substr(0, key.size() - 3) + "bak"; }

std::string SpecialBackupKey(const std::string& key) { return key.substr(0, key.size() - 4) + "_backup.fil"; }

void ModelShapeMerge(FolderState& state, const ShapeMergeFiles& files, ShapeCompareFailures failures) {
  const std::optional<std::string> staged = state.File(files.staged);
  if (!staged || state.folders.count(files.user)) return;
  const std::optional<std::string> user = state.File(files.user);
  if (!user) {
    // The staged file is moved into place unparsed, so even a malformed one is installed here.
    state.SetFile(files.user, *staged);
    state.RemoveFile(files.staged);
    return;
  }
  // Also decided before parsing. When this comparison fails, equal files go through a full merge,
  // which writes a backup and carries nothing over, as every name is already shipped.
  if (*user == *staged && !failures.userWithStaged) {
    state.RemoveFile(files.staged);
    return;
  }
  const std::optional<ShapeDb> shipped = ParseShapeDb(*staged);
  const std::optional<ShapeDb> mine = ParseShapeDb(*user);
  if (!shipped || !mine) return;
  const double mark = CarryOverMarkFor(ShapeDbVersion(*shipped));

  // The name must match in lower case, so "AISCDB32.FIL" takes the ordinary path below. So does a
  // NaN version, while a database of fewer than three records has version 0 and comes in here.
  if (files.fileName == "aiscdb32.fil" && ShapeDbVersion(*mine) < 1.0) {
    const std::optional<std::string> reference = state.File(files.reference);
    if (!reference) return;
    std::string merged;
    if (*reference == *user && !failures.userWithReference) {
      merged = *staged;  // nothing of the user's to carry: the staged file as it is
    } else {
      const std::optional<ShapeDb> named = ParseShapeDb(*reference);
      if (!named) return;
      // Names in the reference are dropped as well as shipped ones, which leaves only records the
      // user added.
      merged = ExtendedShapeDb(*shipped, *mine, {ShapeNames(*named), ShapeNames(*shipped)}, mark);
    }
    state.SetFile(SpecialBackupKey(files.user), *user);
    state.SetFile(files.user, merged);
    state.RemoveFile(files.staged);
    state.RemoveFile(files.reference);
    return;
  }

  // The ordinary path neither needs nor removes the reference database.
  state.SetFile(BakKey(files.user), *user);
  state.SetFile(files.user, ExtendedShapeDb(*shipped, *mine, {ShapeNames(*shipped)}, mark));
  state.RemoveFile(files.staged);
}

void ModelLegacyMigration(FolderState& state, const std::string& target, const std::string& backup,
                          const std::string& legacy) {
  const std::optional<std::string> targetBytes = state.File(target);
  const std::optional<std::string> legacyBytes = state.File(legacy);
  if (!targetBytes || !legacyBytes) return;
  const std::optional<ShapeDb> own = ParseShapeDb(*targetBytes);
  const std::optional<ShapeDb> old = ParseShapeDb(*legacyBytes);
  if (!own || !old) return;
  state.SetFile(backup, *targetBytes);
  // No mark is passed, so legacy records keep their version slots; the legacy file itself stays.
  state.SetFile(target, ExtendedShapeDb(*own, *old, {ShapeNames(*own)}, std::nullopt));
}
