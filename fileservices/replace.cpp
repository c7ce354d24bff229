/*
 * Decides what becomes of a user's file when a staged one is waiting. ReplaceWithBackup reads both
 * files' times, then hands the work to one GuardedInstall, which is given the outcome list to
 * fill; the other two functions only build its paths. Contents are compared last, and only for a
 * newer staged file.
 */
#include "fileservices/replace.h"

#include "fileservices/compare.h"
#include "fileservices/guarded_install.h"
#include "fileservices/path_rules.h"
#include "platform/fileapi.h"

Outcomes ReplaceWithBackup(const std::string& staged, const std::string& target, const std::string& backup) {
  Outcomes out;
  GuardedInstall install({staged, target, backup}, out);
  if (!install.PathsFit()) return out;

  plat::WIN32_FILE_ATTRIBUTE_DATA stagedData, targetData;
  if (!plat::GetFileAttributesExA(staged.c_str(), plat::GetFileExInfoStandard, &stagedData)) {
    const FileError error = ErrorFromCode(plat::GetLastError());
    // No staged file means nothing to do, so the list goes back without a skip.
    if (!error.is(ErrorKind::kMissing)) install.Skip(Trouble{staged, Reason::kUnreadable, "", error});
    return out;
  }
  ClearReadOnly(staged);

  if (!plat::GetFileAttributesExA(target.c_str(), plat::GetFileExInfoStandard, &targetData)) {
    const FileError error = ErrorFromCode(plat::GetLastError());
    if (error.is(ErrorKind::kMissing)) {
      install.InstallStaged();
    } else {
      // Without the user's file's time there is no decision: nothing is
      // replaced, and the staged file waits.
      install.Skip(Trouble{target, Reason::kUnreadable, "", error});
    }
    return out;
  }
  // CompareFileTime gives 1 only when the first time is later, so equal times count as not newer.
  if (plat::CompareFileTime(&stagedData.ftLastWriteTime, &targetData.ftLastWriteTime) != 1) {
    install.Keep(Reason::kNotNewer);
  } else if (FilesIdentical(staged, target) == Comparison::kIdentical) {
    install.Keep(Reason::kIdentical);
  } else {
    install.InstallStaged();
  }
  return out;
}

Outcomes ReplaceIfNewer(const std::string& stagingDir, const std::string& name, const std::string& dir) {
  return ReplaceWithBackup(stagingDir + name + ".fil", dir + name + ".fil", dir + name + ".BAK");
}

Outcomes ReplaceListFileIfNewer(const std::string& stagedPath, const std::string& targetPath) {
  // With four characters or fewer, nothing would be left to name the backup.
  if (targetPath.size() <= 4) return Outcomes();
  return ReplaceWithBackup(stagedPath, targetPath, ListBackupPath(targetPath));
}
