/*
 * Both functions only build the three paths and hand InstallIfNewer a fresh report; the fate it
 * returns is dropped.
 */
#include "install/replace.h"

#include "install/guarded_install.h"

InstallReport ReplaceIfNewer(UserFiles& files, const Staging& staging, const std::string& stagingDir, const std::string& name, const std::string& dir) {
  InstallReport report;
  InstallIfNewer(files, staging, {stagingDir + name + ".fil", dir + name + ".fil", dir + name + ".BAK"}, false, report);
  return report;
}

InstallReport ReplaceListFileIfNewer(UserFiles& files, const Staging& staging, const std::string& stagedPath, const std::string& targetPath) {
  InstallReport report;
  // With four characters or fewer the backup's name would be a bare ".bak"; nothing is tried.
  if (targetPath.size() <= 4) return report;
  InstallIfNewer(files, staging, {stagedPath, targetPath, ListBackupPath(targetPath)}, true, report);
  return report;
}
