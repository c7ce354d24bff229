/*
 * Tries a hard link first; the copy, and the clearing of its read-only flag, run only when no link
 * was made.
 */
#include "fileio/link_or_copy.h"

#include "fileio/file_changes.h"
#include "platform/fileapi.h"

FileStatus LinkOrCopy(const std::string& from, const std::string& to, bool fromReadOnly) {
  if (!fromReadOnly && plat::CreateHardLinkA(to.c_str(), from.c_str())) return FileStatus{};
  const FileStatus copied = CopySafely(from, to, CopyMode::kKeepExisting);
  if (!copied) return copied;
  return ClearReadOnly(to);
}
