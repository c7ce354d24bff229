#include "settings/settings_fields.h"

namespace {

std::string LibraryPath(const std::string& folder, const char* name) {
  return folder.empty() ? std::string(name) : folder + "\\" + name;
}

std::string FolderOr(const std::string& folder, const std::string& otherwise) {
  return folder.empty() ? otherwise : folder;
}

}  // namespace

SettingsFields DeriveSettingsFields(const StoredFolders& stored, const std::string& programDir) {
  SettingsFields fields;
  fields.shapeDbDir = stored.shapeDb;
  fields.legacyShapeDbPath = LibraryPath(stored.shapeDb, "kelmdb32.fil");
  fields.movingLoadLibPath = LibraryPath(stored.movingLoadLib, "ml_lib32.fil");
  fields.spectraLibPath = LibraryPath(stored.spectraLib, "rspect32.fil");
  fields.woodDbDir = FolderOr(stored.woodDb, programDir);
  fields.redesignListDir = FolderOr(stored.redesignList, programDir + "kelm__redesign_lists\\");
  fields.lcListDir = FolderOr(stored.lcList, programDir + "kelm__LC_lists\\");
  return fields;
}
