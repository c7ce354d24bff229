/*
 * Walks a record file's bytes by sizes worked out here for each kind. FileRecords starts after the
 * header and cuts out one string per counted record; the name functions then work on those
 * strings, not on the file.
 */
#include "tests/support/record_files.h"

#include "platform/case_fold.h"

std::int32_t FileInt32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  // The unsigned cast keeps a byte of 0x80 or more from sign-extending over the bytes already
  // shifted in.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return static_cast<std::int32_t>(v);
}

std::size_t RecordNameSize(RecordKind kind) { return kind == RecordKind::kSpectra ? 80 : 32; }

std::size_t RecordHeaderSize(RecordKind kind) { return kind == RecordKind::kMovingLoads ? 8 : 4; }

std::vector<std::string> FileRecords(RecordKind kind, const std::string& bytes) {
  std::vector<std::string> records;
  std::size_t at = RecordHeaderSize(kind);
  const std::int32_t count = FileInt32(bytes, 0);
  for (std::int32_t i = 0; i < count; ++i) {
    // Two kinds carry their own entry count after the name: with 3 entries a moving load takes 36
    // + 60 = 96 bytes, a spectrum 84 + 48 = 132.
    const std::size_t size = kind == RecordKind::kShapes ? 228
                             : kind == RecordKind::kMovingLoads
                                 ? 36 + 20 * static_cast<std::size_t>(FileInt32(bytes, at + 32))
                                 : 84 + 16 * static_cast<std::size_t>(FileInt32(bytes, at + 80));
    records.push_back(bytes.substr(at, size));
    at += size;
  }
  return records;
}

std::string RecordNameIn(RecordKind kind, const std::string& record) {
  const std::string field = record.substr(0, RecordNameSize(kind));
  return field.substr(0, field.find('\0'));
}

// The pointer is into `records`, so it lasts only while that vector is unchanged.
const std::string* RecordNamedIn(RecordKind kind, const std::vector<std::string>& records, const std::string& name) {
  for (const std::string& r : records)
    if (plat::SameFolded(RecordNameIn(kind, r), name)) return &r;
  return nullptr;
}
