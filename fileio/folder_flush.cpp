/*
 * Flushes through the platform layer, which gets the folder's name without its trailing
 * separators.
 */
#include "fileio/folder_flush.h"

#include "fileio/path_rules.h"
#include "platform/fileapi.h"

FileError FlushFolderNames(const std::string& folder) {
  if (plat::FlushFolder(WithoutTrailingSeparators(folder).c_str())) return FileError{};
  return ErrorFromCode(plat::GetLastError());
}
