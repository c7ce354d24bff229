/*
 * Runs the shared merge for the spectra library, with one format constant giving its layout and
 * staged name.
 */
#include "databases/response_spectra_merge.h"

#include "databases/library_merge.h"

const char* SpectraLibraryName() { return kSpectraLibrary.fileName; }

InstallReport MergeSpectraLibrary(const InstallContext& context, UserFiles& files, const Staging& staging) {
  return MergeLibrary(files, staging, kSpectraLibrary, context.stagingDir() + kSpectraLibrary.fileName, context.spectraLibPath);
}
