#include "fileservices/replace.h"

#include "app/install_context.h"
#include "fileservices/compare.h"
#include "fileservices/safe_ops.h"
#include "platform/fileapi.h"

void ReplaceWithBackup(const std::string& staged, const std::string& target, const std::string& backup) {
  if (!PathFits(staged) || !PathFits(target) || !PathFits(backup)) return;

  plat::WIN32_FILE_ATTRIBUTE_DATA stagedData, targetData;
  if (!plat::GetFileAttributesExA(staged.c_str(), plat::GetFileExInfoStandard, &stagedData)) return;
  MakeNormal(staged);

  bool targetExists = true;
  bool replace = false;
  if (!plat::GetFileAttributesExA(target.c_str(), plat::GetFileExInfoStandard, &targetData)) {
    targetExists = false;
    replace = plat::GetLastError() == plat::ERROR_FILE_NOT_FOUND;
  } else if (plat::CompareFileTime(&stagedData.ftLastWriteTime, &targetData.ftLastWriteTime) == 1) {
    replace = FilesIdentical(staged, target) != 1;
  }

  if (targetExists && replace) {
    MakeNormal(target);
    MakeNormal(backup);
    // No backup, no replacement.
    replace = SafeCopyFile(target, backup, plat::FALSE) != 0;
  }
  if (replace) SafeCopyFile(staged, target, plat::FALSE);
  SafeDeleteFile(staged);
}

void ReplaceIfNewer(const std::string& name, const std::string& dir) {
  const std::string staged = Context().programDir + "temp_databases\\" + name + ".fil";
  ReplaceWithBackup(staged, dir + name + ".fil", dir + name + ".BAK");
}

void ReplaceListFileIfNewer(const std::string& stagedPath, const std::string& targetPath) {
  if (targetPath.size() <= 4) return;
  ReplaceWithBackup(stagedPath, targetPath, targetPath.substr(0, targetPath.size() - 4) + ".bak");
}
