#include "install/replace.h"

#include "install/guarded_install.h"

InstallReport ReplaceIfNewer(const std::string& stagingDir, const std::string& name, const std::string& dir) {
  InstallReport report;
  InstallIfNewer({stagingDir + name + ".fil", dir + name + ".fil", dir + name + ".BAK"}, false, report);
  return report;
}

InstallReport ReplaceListFileIfNewer(const std::string& stagedPath, const std::string& targetPath) {
  InstallReport report;
  if (targetPath.size() <= 4) return report;
  InstallIfNewer({stagedPath, targetPath, ListBackupPath(targetPath)}, true, report);
  return report;
}
