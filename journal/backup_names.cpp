/*
 * Cuts a fixed number of characters off the end, with no search for a dot; a shorter path becomes
 * the bare suffix.
 */
#include "journal/backup_names.h"

std::string BakPath(const std::string& path) {
  if (path.size() < 3) return "BAK";
  return path.substr(0, path.size() - 3) + "BAK";
}

std::string ListBackupPath(const std::string& target) {
  return target.substr(0, target.size() < 4 ? 0 : target.size() - 4) + ".bak";
}

std::string ReferenceBackupPath(const std::string& target) {
  return target.substr(0, target.size() < 4 ? 0 : target.size() - 4) + "_Backup.fil";
}
