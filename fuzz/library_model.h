// What the moving-load and response-spectra library merges must leave on
// disk, worked out from their rules on the bytes of the files alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"

// The shape of one library's file: a count (and with nameSizeInHeader the
// name width) in the header, then records of a name field, an int32 item
// count n and n items.
struct LibraryLayout {
  std::size_t nameSize;
  std::size_t itemSize;
  bool nameSizeInHeader;
};

constexpr LibraryLayout kMovingLoadLayout = {32, 20, true};
constexpr LibraryLayout kSpectraLayout = {80, 16, false};

// The counted records, each as its bytes.
struct Library {
  std::vector<std::string> records;
};

// Nothing when the file is malformed: a short header, another name width, a
// negative item count, or fewer bytes than the counts promise. A count of 0
// or less means no records; bytes after the last counted record are no data.
std::optional<Library> ParseLibrary(const std::string& bytes, const LibraryLayout& layout);

// The header counting `records`, then the records.
std::string LibraryBytes(const std::vector<std::string>& records, const LibraryLayout& layout);

// The keys (FolderState) of the three files of a library merge.
struct LibraryMergeFiles {
  std::string staged;
  std::string user;
  std::string backup;
};

// Applies to `state` what the merge must do and gives the result it must
// return: the shipped records, then the user's records whose names the
// shipped library lacks, in the user's place after a backup; a malformed
// library, or a folder in the user's place, changes nothing. With
// `compareFails` the comparison of the two libraries cannot be made (a
// failing read), which counts as libraries that differ.
int ModelLibraryMerge(FolderState& state, const LibraryMergeFiles& files, const LibraryLayout& layout,
                      bool compareFails = false);
