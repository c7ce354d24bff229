// Shape database files for tests, built from a table of records and decoded
// back into one, so that a case states the records in and the records out.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "settings/install_context.h"

// One record. Values 0 to 22 follow a pattern drawn from the integer value;
// the decoder checks the pattern, so a record whose other values were
// damaged compares unequal.
struct ShapeRow {
  std::string name;  // the 32-byte name field, NUL-padded; may hold bytes after a NUL
  std::int32_t integer = 0;
  double version = 0.0;  // value 23, compared bit for bit
  bool valuesIntact = true;

  bool operator==(const ShapeRow& other) const;
};
std::ostream& operator<<(std::ostream& out, const ShapeRow& row);

using ShapeRows = std::vector<ShapeRow>;

// The file: the count (the number of rows unless given), the records, then
// `trailing` bytes.
std::string ShapeFile(const ShapeRows& rows);
std::string ShapeFile(std::int32_t count, const ShapeRows& rows, const std::string& trailing = "");

// What a file holds. Records past the end of the file are not invented:
// `rows` holds the complete ones among the counted, and `trailingBytes`
// counts the bytes after the last counted record.
struct ShapeContents {
  bool hasHeader = false;
  std::int32_t count = 0;
  ShapeRows rows;
  std::size_t trailingBytes = 0;
};
ShapeContents DecodeShapeFile(const std::string& bytes);
// The rows of a well-formed file with no trailing bytes; fails the current
// test otherwise.
ShapeRows ReadShapeRows(const std::string& path);

// A program folder "prog" with its staging folder "temp_databases", a
// database folder "db" and a wood database folder "wood" in a scratch
// folder, and the run that points at them, for the steps under test.
class SampleProgramFolder {
 public:
  SampleProgramFolder();
  SampleProgramFolder(const SampleProgramFolder&) = delete;
  SampleProgramFolder& operator=(const SampleProgramFolder&) = delete;

  std::string Program(const std::string& name) const { return dir_ / ("prog/" + name); }
  std::string Staged(const std::string& name) const { return dir_ / ("prog/temp_databases/" + name); }
  std::string Db(const std::string& name) const { return dir_ / ("db/" + name); }
  std::string Wood(const std::string& name) const { return dir_ / ("wood/" + name); }
  const TempDir& dir() const { return dir_; }
  // The run handed to the steps; a case may change its fields.
  InstallContext& context() { return context_; }
  const InstallContext& context() const { return context_; }

 private:
  TempDir dir_;
  InstallContext context_;
};
