// The settings fields of the context, derived from the folders that the
// settings file gives.
#pragma once

#include <string>

#include "formats/library_records.h"

// The names of the files the settings' folders hold, and of the list
// folders made in the program folder when no setting names one.
constexpr const char* kLegacyShapeDatabaseName = "kelmdb32.fil";
constexpr const char* kRedesignListFolderName = "kelm__redesign_lists\\";
constexpr const char* kLoadCombinationListFolderName = "kelm__LC_lists\\";

// The folders read from the product's section, each ending in a separator
// or a colon; empty when the file gave none.
struct StoredFolders {
  std::string shapeDb;
  std::string woodDb;
  std::string movingLoadLib;
  std::string spectraLib;
  std::string redesignList;
  std::string lcList;
};

// The seven fields of a run that the settings file gives.
struct SettingsFields {
  std::string shapeDbDir;
  std::string legacyShapeDbPath;
  std::string movingLoadLibPath;
  std::string spectraLibPath;
  std::string woodDbDir;
  std::string redesignListDir;
  std::string lcListDir;
};

// A library path joins its folder and name with one more backslash
// ("D:\Libs\" gives "D:\Libs\\ml_lib32.fil", which the file services read
// as one separator); without a folder it is the bare name. Nothing is cut:
// a path longer than the product handles is kept whole, and the steps that
// use it pass it over.
SettingsFields DeriveSettingsFields(const StoredFolders& stored, const std::string& programDir);
