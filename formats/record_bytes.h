// A record file's bytes read into its records, for the three formats the
// merges know: the shape databases (formats/shape_records.h) and the two
// libraries (formats/library_records.h). Nothing is read from a disk here:
// the caller hands the bytes over, so that a copy checked against its
// hash is what is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/library_records.h"

struct RecordFileFormat {
  // Null for a shape database, else the library's format.
  const LibraryFormat* library = nullptr;
  std::size_t nameSize() const;
  const char* word() const;  // "shape_database", "moving_load_library", "spectra_library"
};

// The format of a user's record file, by its name: the two libraries by
// theirs, any other ".fil" a shape database. False for any other file.
bool RecordFileFormatOf(const std::string& path, RecordFileFormat* format);

// What reading a file's bytes found.
struct RecordsRead {
  std::string header;                // the header's bytes, when whole
  std::int32_t count = 0;            // the records the header counts (0 for a count <= 0)
  std::vector<std::string> records;  // each whole record's bytes, in order
  bool whole = false;                // the header and every counted record read
  std::string check;                 // why not, in the log's check= words
  std::size_t stoppedAt = 0;         // the offset where the last whole part ends
};

// Reads the header and the counted records of `bytes`, stopping at the
// first that does not read whole (a short file, a negative item count,
// another name width). Bytes after the last counted record are no data.
RecordsRead ReadRecordBytes(const RecordFileFormat& format, const std::string& bytes);

// A record's name: the bytes of its name field before the first NUL.
std::string RecordName(const RecordFileFormat& format, const std::string& record);
// Whether a record's name is `name`, as the merges match names: the
// letters A to Z without regard to case, every other byte by value.
bool RecordNamed(const RecordFileFormat& format, const std::string& record, const std::string& name);

// One field of a record as text: the name field ("name", its bytes before
// the first NUL, any other byte as \xNN), a shape's "integer", "value[i]"
// (float64s in their shortest exact form) and "version_slot"; a library's
// "items" (the count) and each item's fields ("item[i].0", ...).
struct RecordField {
  std::string name;
  std::string value;
};
std::vector<RecordField> RecordFields(const RecordFileFormat& format, const std::string& record);
// The same with the name field's bytes after the first NUL too, for a
// record whose name field differs only there.
std::string NameFieldText(const std::string& field);
