// The moving-load library merge over fuzzed staged and user's libraries
// (input layout in library_merge_case.h).
#include "databases/moving_load_merge.h"
#include "fuzz/library_merge_case.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const LibraryTarget target = {kMovingLoadLayout, "ml_lib32.fil", &InstallContext::movingLoadLibPath,
                                       &MergeMovingLoadLibrary};
  RunLibraryMergeCase(target, data, size);
  return 0;
}
