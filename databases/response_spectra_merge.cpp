#include "databases/response_spectra_merge.h"

#include "databases/library_merge.h"

namespace {

// Header: int32 spectrum count. SpectrumRecord: an 80-byte name field, an
// int32 point count n, then the first array of n float64 and the second of
// n float64, 84 + 16n bytes in all. The two arrays lie back to back, so the
// merge moves them as n items of 16 bytes.
constexpr LibraryFormat kSpectraLibrary = {kSpectraLibraryName, 80, 16, false};

}  // namespace

const char* SpectraLibraryName() { return kSpectraLibrary.fileName; }

InstallReport MergeSpectraLibrary(const InstallContext& context, UserFiles& files, const Staging& staging) {
  return MergeLibrary(files, staging, kSpectraLibrary, context.stagingDir() + kSpectraLibrary.fileName, context.spectraLibPath);
}
