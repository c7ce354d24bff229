/*
 * Cuts the bytes of a record file into whole records and turns a record into named text fields.
 * The format is chosen from the file's name and then passed to every later step, since the bytes
 * do not say which format they are in. Reading checks the header first, then each record's size,
 * and keeps the records found before a failure. The functions that take a single record do no size
 * checks of their own, so they rely on one that was read whole under the same format.
 */
#include "formats/record_bytes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fileio/little_endian.h"
#include "formats/float_text.h"
#include "formats/shape_records.h"
#include "platform/case_fold.h"
#include "record/words.h"

namespace {

// Builds the value from byte 7 down to byte 0, so the file's little-endian order is read alike on
// any host. The memcpy moves the bits without breaking aliasing or alignment rules.
double DoubleAt(const char* bytes) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(bytes[i]);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The size test must come first: with a path shorter than the tail, the unsigned subtraction would
// wrap.
bool EndsWithFolded(const std::string& path, const std::string& tail) {
  return path.size() >= tail.size() && plat::SameFolded(path.substr(path.size() - tail.size()), tail);
}

// Gives false so that a failed check can be recorded and returned in one statement.
bool Stop(RecordsRead* read, std::string check) {
  read->check = std::move(check);
  return false;
}

// Reads the header; false, with why, when it is not whole.
bool ReadHeader(const RecordFileFormat& format, const std::string& bytes, RecordsRead* read) {
  const bool width = format.library && format.library->nameSizeInHeader;
  if (bytes.size() < 4) return Stop(read, "no record count");
  // A negative count becomes 0, and a file with no counted records then reads as whole.
  read->count = std::max(Int32At(bytes.data()), std::int32_t{0});
  if (width) {
    if (bytes.size() < 8) return Stop(read, "no name width");
    const std::int32_t nameSize = Int32At(bytes.data() + 4);
    // A negative width turns into a huge unsigned number here, so it fails the comparison like any
    // other wrong width.
    if (static_cast<std::size_t>(nameSize) != format.library->nameSize)
      return Stop(read, "name width " + std::to_string(nameSize) + ", not " + std::to_string(format.library->nameSize));
  }
  // Set after the checks have passed: on a failure the header stays empty and stoppedAt stays 0.
  read->header = bytes.substr(0, width ? 8 : 4);
  read->stoppedAt = read->header.size();
  return true;
}

}  // namespace

std::size_t RecordFileFormat::nameSize() const { return library ? library->nameSize : kShapeNameSize; }

const char* RecordFileFormat::word() const {
  if (!library) return kFormatShapeDatabase;
  return library == &kMovingLoadLibrary ? kFormatMovingLoadLibrary : kFormatSpectraLibrary;
}

bool RecordFileFormatOf(const std::string& path, RecordFileFormat* format) {
  const std::size_t slash = path.find_last_of("\\/");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  format->library = nullptr;
  // The exact library names are tried before the suffix, so that a library's own file is never
  // taken for a shape database.
  if (plat::SameFolded(name, kMovingLoadLibrary.fileName)) format->library = &kMovingLoadLibrary;
  else if (plat::SameFolded(name, kSpectraLibrary.fileName)) format->library = &kSpectraLibrary;
  else if (!EndsWithFolded(name, ".fil")) return false;
  return true;
}

RecordsRead ReadRecordBytes(const RecordFileFormat& format, const std::string& bytes) {
  RecordsRead read;
  if (!ReadHeader(format, bytes, &read)) return read;
  std::size_t at = read.stoppedAt;
  const std::size_t nameSize = format.nameSize();
  for (std::int32_t i = 0; i < read.count; ++i) {
    std::size_t size = kShapeRecordSize;
    if (format.library) {
      // The offset never passes the end of the bytes, so this subtraction cannot wrap. The item
      // count must be known to be present before it is read, as it decides the record's size.
      if (bytes.size() - at < nameSize + 4) break;
      const std::int32_t items = Int32At(bytes.data() + at + nameSize);
      // Returns at once with its own reason. The breaks in this loop lead instead to the count
      // comparison below, which reports a short file.
      if (items < 0) {
        read.check = "record " + std::to_string(i + 1) + " has a negative item count";
        return read;
      }
      size = nameSize + 4 + static_cast<std::size_t>(items) * format.library->itemSize;
      if (size < nameSize + 4) break;  // too many items for this machine to hold
    }
    // A shape database with a count of 3 and 560 bytes holds 4 + 2 * 228 = 460 bytes of header and
    // whole records. The 100 bytes left are less than 228, so reading ends with two records and
    // stoppedAt at 460.
    if (bytes.size() - at < size) break;
    read.records.push_back(bytes.substr(at, size));
    at += size;
    read.stoppedAt = at;
  }
  const std::int32_t whole = static_cast<std::int32_t>(read.records.size());
  if (whole < read.count) {
    read.check = format.library ? ShortLibraryText(read.count, whole) : ShortShapeDatabaseText(read.count, whole);
    return read;
  }
  read.whole = true;
  return read;
}

std::string RecordName(const RecordFileFormat& format, const std::string& record) {
  const std::string field = record.substr(0, format.nameSize());
  const std::size_t nul = field.find('\0');
  return nul == std::string::npos ? field : field.substr(0, nul);
}

bool RecordNamed(const RecordFileFormat& format, const std::string& record, const std::string& name) {
  return plat::SameFolded(RecordName(format, record), name);
}

// The backslash is escaped too, as \x5c, so a literal backslash in a name cannot be mistaken for
// the start of an escape.
std::string NameFieldText(const std::string& field) {
  std::string text;
  for (unsigned char c : field) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      text += escaped;
    }
  }
  return text;
}

std::vector<RecordField> RecordFields(const RecordFileFormat& format, const std::string& record) {
  std::vector<RecordField> fields;
  const std::size_t nameSize = format.nameSize();
  fields.push_back({kFieldName, NameFieldText(RecordName(format, record))});
  if (!format.library) {
    fields.push_back({kFieldInteger, std::to_string(Int32At(record.data() + nameSize))});
    for (std::size_t i = 0; i < kShapeValueCount; ++i) {
      // The last of the 24 values is the version slot, so the numbered names run from value[0] to
      // value[22].
      const std::string name = i + 1 == kShapeValueCount ? std::string(kFieldVersionSlot)
                                                         : std::string(kFieldValue) + "[" + std::to_string(i) + "]";
      fields.push_back({name, ShortestDoubleText(DoubleAt(record.data() + nameSize + 4 + 8 * i))});
    }
    return fields;
  }
  const LibraryFormat& library = *format.library;
  // The number of items comes from the record's length, not its stored count. The two agree for a
  // record cut by ReadRecordBytes.
  const std::size_t items = (record.size() - nameSize - 4) / library.itemSize;
  fields.push_back({kFieldItems, std::to_string(items)});
  const char* const base = record.data() + nameSize + 4;
  const std::size_t fieldCount = std::strlen(library.itemFields);
  for (std::size_t i = 0; i < items; ++i) {
    std::size_t offset = 0;  // of the field within its item, or its array
    for (std::size_t f = 0; f < fieldCount; ++f) {
      const bool isDouble = library.itemFields[f] == 'd';
      // With field arrays, field 0 of every item comes first, then field 1 of every item;
      // otherwise each item's fields lie together. For three items of two doubles, field 1 of item
      // 1 is at 3 * 8 + 1 * 8 = 32 in the first layout and at 1 * 16 + 8 = 24 in the second.
      const char* at = library.fieldArrays ? base + items * offset + i * (isDouble ? 8 : 4)
                                           : base + i * library.itemSize + offset;
      const std::string value = isDouble ? ShortestDoubleText(DoubleAt(at)) : std::to_string(Int32At(at));
      fields.push_back({std::string(kFieldItem) + "[" + std::to_string(i) + "]." + std::to_string(f), value});
      offset += isDouble ? 8 : 4;
    }
  }
  return fields;
}
