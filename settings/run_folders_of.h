// The run's folders (record/run_folder_table.h) resolved against a run:
// where the steps put their files, what the log's `uses` lines and its
// `setting` fields say, and the folders the journal records.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "journal/journal.h"
#include "record/run_folder_table.h"
#include "settings/install_context.h"

// The value of the row's setting in the run (the program folder for the
// program folder's row): a folder, or a file for a file setting's row.
const std::string& SettingValueOf(const InstallContext& context, RunFolderWord word);

// The row's folder spelled as the steps put a file's name right after it:
// the setting, with a separator after it where the row's finding puts one
// (for a file setting's row, the setting's folder part).
std::string NamePrefixOf(const InstallContext& context, RunFolderWord word);
// The path of the file `name` in the row's folder, as the steps use it.
std::string PathIn(const InstallContext& context, RunFolderWord word, const std::string& name);

// The row's folder as the system resolves it now (against the current
// folder), with its separator; for a file setting's row, the folder the file
// lies in.
std::string FolderOfRow(const InstallContext& context, RunFolderWord word);

// The folders and libraries a run uses, as its `uses` lines give them (the
// word, the absolute path): each row but the program folder's, a folder
// with its separator, a library as its file.
std::vector<std::pair<std::string, std::string>> UsedPaths(const InstallContext& context);

// The folders a run uses, for its journal: every row's folder, the program
// folder first.
std::vector<RunFolderUse> RunFolders(const InstallContext& context);

// The setting of the settings file that named the folder of a user's file
// at `path`: the first row's whose folder it is (its key, or
// kProgramFolderSetting where an empty setting leaves the program folder);
// "" when the folder is none of them.
std::string SettingOf(const InstallContext& context, const std::string& path);
