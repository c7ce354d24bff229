// Short descriptions of database and library files that expand to whole
// files. Random bytes seldom make a file whose counts agree with its length,
// so a target that reads a part in this form spends its time in the merges'
// decisions (names equal but for case, versions, identical files) rather
// than in the readers' checks.
//
// A description is a header byte, then two bytes per record:
//   header bits 0-1: the count is the records' number (0), one more (1, a
//                    file shorter than it promises), one less (2, the last
//                    record becomes stray bytes) or negative (3);
//   header bit 2:    three stray bytes follow the last record;
//   header bit 3:    (libraries with a name width in the header) the header
//                    gives a width of 33;
//   record byte 1:   the name, from a table of names chosen to meet and to
//                    miss one another (see kCompactNames);
//   record byte 2:   shape databases: bits 0-3 the version slot from a table
//                    of versions, bits 4-7 the integer value; libraries:
//                    bits 0-2 the item count (7 meaning -1), the rest a seed
//                    for the items' bytes.
#pragma once

#include <string>

#include "fuzz/library_model.h"

std::string ExpandShapeFile(const std::string& description);
std::string ExpandLibraryFile(const std::string& description, const LibraryLayout& layout);
