// The response-spectra library merge over fuzzed staged and user's
// libraries (input layout in library_merge_case.h).
#include "databases/response_spectra_merge.h"
#include "fuzz/library_merge_case.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const LibraryTarget target = {kSpectraLayout, "rspect32.fil", &InstallContext::spectraLibPath,
                                       &MergeSpectraLibrary};
  RunLibraryMergeCase(target, data, size);
  return 0;
}
