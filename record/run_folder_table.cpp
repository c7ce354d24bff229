/*
 * Holds the fixed rows of the run's folders and looks them up by word. A setting does not identify
 * a row: SHAPEPATH has three, each with its own way of finding the folder.
 */
#include "record/run_folder_table.h"

namespace {

const std::vector<RunFolderRow> kRows = {
    {RunFolderWord::kProgram, "", FolderFinding::kProgramFolder},
    {RunFolderWord::kShapeDatabases, "SHAPEPATH", FolderFinding::kFolderSettingElseProgram},
    {RunFolderWord::kShapeDatabasesWhole, "SHAPEPATH", FolderFinding::kFolderSetting},
    {RunFolderWord::kLegacyDatabase, "SHAPEPATH", FolderFinding::kFileSetting},
    {RunFolderWord::kMovingLoadLibrary, "MLPATH", FolderFinding::kFileSetting},
    {RunFolderWord::kSpectraLibrary, "SPECTRAPATH", FolderFinding::kFileSetting},
    {RunFolderWord::kWoodDatabases, "WOODPATH", FolderFinding::kFolderSetting},
    {RunFolderWord::kRedesignLists, "DESIGNLISTPATH", FolderFinding::kFolderSettingMade},
    {RunFolderWord::kLoadCombinationLists, "LCPATH", FolderFinding::kFolderSettingMade},
};

}  // namespace

const std::vector<RunFolderRow>& RunFolderTable() { return kRows; }

const RunFolderRow& RunFolderRowOf(RunFolderWord word) {
  for (const RunFolderRow& row : kRows)
    if (row.word == word) return row;
  // A word without a row would get the first one, so the program folder's row must stay at the
  // front.
  return kRows.front();
}
