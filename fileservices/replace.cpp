#include "fileservices/replace.h"

#include "fileservices/compare.h"
#include "fileservices/file_ops.h"
#include "fileservices/path_rules.h"
#include "platform/fileapi.h"

void ReplaceWithBackup(const std::string& staged, const std::string& target, const std::string& backup) {
  if (!PathFits(staged) || !PathFits(target) || !PathFits(backup)) return;

  plat::WIN32_FILE_ATTRIBUTE_DATA stagedData, targetData;
  if (!plat::GetFileAttributesExA(staged.c_str(), plat::GetFileExInfoStandard, &stagedData)) return;
  ClearReadOnly(staged);

  bool targetExists = true;
  bool replace = false;
  if (!plat::GetFileAttributesExA(target.c_str(), plat::GetFileExInfoStandard, &targetData)) {
    targetExists = false;
    replace = plat::GetLastError() == plat::ERROR_FILE_NOT_FOUND;
  } else if (plat::CompareFileTime(&stagedData.ftLastWriteTime, &targetData.ftLastWriteTime) == 1) {
    replace = FilesIdentical(staged, target) != 1;
  }

  if (targetExists && replace) {
    ClearReadOnly(target);
    ClearReadOnly(backup);
    // No backup, no replacement.
    replace = CopySafely(target, backup, CopyMode::kReplace).ok();
  }
  if (replace) CopySafely(staged, target, CopyMode::kReplace);
  RemoveFile(staged);
}

void ReplaceIfNewer(const std::string& stagingDir, const std::string& name, const std::string& dir) {
  ReplaceWithBackup(stagingDir + name + ".fil", dir + name + ".fil", dir + name + ".BAK");
}

void ReplaceListFileIfNewer(const std::string& stagedPath, const std::string& targetPath) {
  if (targetPath.size() <= 4) return;
  ReplaceWithBackup(stagedPath, targetPath, targetPath.substr(0, targetPath.size() - 4) + ".bak");
}
