/*
 * Hands the shared merge one format constant, which gives both the record layout and the staged
 * file's name.
 */
#include "databases/moving_load_merge.h"

#include "databases/library_merge.h"

const char* MovingLoadLibraryName() { return kMovingLoadLibrary.fileName; }

InstallReport MergeMovingLoadLibrary(const InstallContext& context, UserFiles& files, const Staging& staging) {
  return MergeLibrary(files, staging, kMovingLoadLibrary, context.stagingDir() + kMovingLoadLibrary.fileName, context.movingLoadLibPath);
}
