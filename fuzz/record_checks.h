// What kelmdbrestore's record readers must hold over any bytes, checked by
// the merge targets over their files: the reader salvage uses hands back
// only whole records, each reading back the same from the file salvage
// writes of them; diff of a file with itself changes nothing; diff of the
// user's file before and after a merge runs through. Each stops the process
// (FUZZ_CHECK) on a breach.
#pragma once

#include <string>

#include "formats/record_bytes.h"

void CheckSalvageReader(const RecordFileFormat& format, const std::string& bytes);
void CheckRecordDiff(const RecordFileFormat& format, const std::string& before, const std::string& after);

// Both, for a file named `fileName` before and after a merge (`after` empty
// when there is no file after it).
void CheckRecordReaders(const std::string& fileName, const std::string& before, const std::string& after);
