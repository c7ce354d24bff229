// The table of the run's folders: the program folder and each folder the
// settings name, with the word the log's `uses` lines and the journal's
// folder lines give it, the setting that names it and how the run finds it.
// The steps put their files where this table says (settings/run_folders_of.h
// resolves a row against a run), the log names the setting of a folder from
// it, and the journal's folder lines, the restore's bounds, are made from it.
#pragma once

#include <vector>

#include "journal/run_folders.h"

// How the run finds a folder from its setting.
enum class FolderFinding {
  kProgramFolder,  // the program folder itself; no setting names it
  // The setting names the folder, and a file's name is put right after it:
  // an empty setting is the current folder.
  kFolderSetting,
  // The setting names the folder, and a separator and a file's name follow
  // it; an empty setting leaves the program folder.
  kFolderSettingElseProgram,
  // The setting names a folder the run makes when it is missing (its last
  // level); a separator and a file's name follow it.
  kFolderSettingMade,
  // The setting names a file; the folder it lies in is the one used.
  kFileSetting,
};

struct RunFolderRow {
  RunFolderWord word;
  const char* setting;  // the settings file's key; "" for the program folder
  FolderFinding finding;

  const char* what() const { return RunFolderWordText(word); }
};

// The setting a log line names for a folder an empty setting leaves the
// program folder.
constexpr const char* kProgramFolderSetting = "program_folder";

// Every row, in the order the log's `uses` lines and the journal's folder
// lines give them: the program folder first.
const std::vector<RunFolderRow>& RunFolderTable();
// The row of `word`; every word has one.
const RunFolderRow& RunFolderRowOf(RunFolderWord word);
