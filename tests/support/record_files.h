// The records of the three record files as the tests read them on their
// own, apart from the program's readers: the shape databases and the two
// libraries, from their bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class RecordKind { kShapes, kMovingLoads, kSpectra };

// The little-endian int32 at `at`.
std::int32_t FileInt32(const std::string& bytes, std::size_t at);
std::size_t RecordNameSize(RecordKind kind);
// The header's size: the count, and the moving-load library's name width.
std::size_t RecordHeaderSize(RecordKind kind);
// The file's counted records, each as its bytes (a well-formed file).
std::vector<std::string> FileRecords(RecordKind kind, const std::string& bytes);
// A record's name: its name field's bytes before the first NUL.
std::string RecordNameIn(RecordKind kind, const std::string& record);
// The first record named `name` (letters in either case), or null.
const std::string* RecordNamedIn(RecordKind kind, const std::vector<std::string>& records, const std::string& name);
