#include "databases/moving_load_merge.h"

#include "databases/library_merge.h"

namespace {

// Header: int32 record count, int32 name length (32). MovingLoadRecord: a
// 32-byte name field, an int32 entry count n and n entries of 20 bytes
// (float64, int32, float64), 36 + 20n bytes in all.
constexpr LibraryFormat kMovingLoadLibrary = {kMovingLoadLibraryName, 32, 20, true};

}  // namespace

const char* MovingLoadLibraryName() { return kMovingLoadLibrary.fileName; }

InstallReport MergeMovingLoadLibrary(const InstallContext& context, UserFiles& files, const Staging& staging) {
  return MergeLibrary(files, staging, kMovingLoadLibrary, context.stagingDir() + kMovingLoadLibrary.fileName, context.movingLoadLibPath);
}
