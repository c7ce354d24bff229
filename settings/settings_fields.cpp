/*
 * Turns the stored folders into the run's fields, each with its own fallback when the file gave no
 * folder.
 */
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
  // Left empty when no folder was stored, unlike the wood and list folders below, so users of this
  // field must handle an empty string.
  fields.shapeDbDir = stored.shapeDb;
  fields.legacyShapeDbPath = LibraryPath(stored.shapeDb, kLegacyShapeDatabaseName);
  fields.movingLoadLibPath = LibraryPath(stored.movingLoadLib, kMovingLoadLibraryName);
  fields.spectraLibPath = LibraryPath(stored.spectraLib, kSpectraLibraryName);
  fields.woodDbDir = FolderOr(stored.woodDb, programDir);
  // The name is appended directly, so programDir must already end in a separator: "C:\K\" gives
  // "C:\K\kelm__redesign_lists\".
  fields.redesignListDir = FolderOr(stored.redesignList, programDir + kRedesignListFolderName);
  fields.lcListDir = FolderOr(stored.lcList, programDir + kLoadCombinationListFolderName);
  return fields;
}
