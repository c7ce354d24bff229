#include "settings/run_folders_of.h"

#include "fileio/full_path.h"
#include "fileio/path_rules.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A folder with a separator at its end: the one it spells its path with.
std::string WithSeparator(const std::string& folder) {
  if (folder.empty() || IsSeparator(folder.back())) return folder;
  const std::size_t last = folder.find_last_of("\\/");
  return folder + (last == std::string::npos ? '\\' : folder[last]);
}

// The folder, as the system resolves it, that a file lies in whose name is
// put right after `prefix`: "" is the current folder; a prefix that ends in
// a separator names the folder; one that ends in a part of a name ("D:\a\b")
// has the name start there, in the folder before it; a drive ("D:") is
// that drive's current folder where the system has drives, and the start of
// a name where it has none.
std::string FolderBeforeName(const std::string& prefix) {
  if (prefix.empty()) return WithSeparator(CurrentFolderPath());
  const std::string full = FullPath(prefix);
  if (IsSeparator(prefix.back())) return WithSeparator(full);
  const std::string last = NamePart(full);
  const bool nameStart = !last.empty() && prefix.size() >= last.size() &&
                         prefix.compare(prefix.size() - last.size(), last.size(), last) == 0;
  return nameStart ? FolderPart(full) : WithSeparator(full);
}

}  // namespace

const std::string& SettingValueOf(const InstallContext& context, RunFolderWord word) {
  switch (word) {
    case RunFolderWord::kProgram: return context.programDir;
    case RunFolderWord::kShapeDatabases:
    case RunFolderWord::kShapeDatabasesWhole: return context.shapeDbDir;
    case RunFolderWord::kLegacyDatabase: return context.legacyShapeDbPath;
    case RunFolderWord::kMovingLoadLibrary: return context.movingLoadLibPath;
    case RunFolderWord::kSpectraLibrary: return context.spectraLibPath;
    case RunFolderWord::kWoodDatabases: return context.woodDbDir;
    case RunFolderWord::kRedesignLists: return context.redesignListDir;
    case RunFolderWord::kLoadCombinationLists: break;
  }
  return context.lcListDir;
}

std::string NamePrefixOf(const InstallContext& context, RunFolderWord word) {
  const std::string& setting = SettingValueOf(context, word);
  switch (RunFolderRowOf(word).finding) {
    case FolderFinding::kProgramFolder:
    case FolderFinding::kFolderSetting: return setting;
    case FolderFinding::kFolderSettingElseProgram: return setting.empty() ? context.programDir : setting + "\\";
    case FolderFinding::kFolderSettingMade: return WithoutTrailingSeparators(setting) + "\\";
    case FolderFinding::kFileSetting: break;
  }
  return FolderPart(setting);
}

std::string PathIn(const InstallContext& context, RunFolderWord word, const std::string& name) {
  return NamePrefixOf(context, word) + name;
}

std::string FolderOfRow(const InstallContext& context, RunFolderWord word) {
  if (RunFolderRowOf(word).finding == FolderFinding::kFileSetting)
    return FolderPart(FullPath(SettingValueOf(context, word)));
  return FolderBeforeName(NamePrefixOf(context, word));
}

std::vector<std::pair<std::string, std::string>> UsedPaths(const InstallContext& context) {
  std::vector<std::pair<std::string, std::string>> used;
  for (const RunFolderRow& row : RunFolderTable()) {
    if (row.finding == FolderFinding::kProgramFolder) continue;
    const bool file = row.finding == FolderFinding::kFileSetting;
    used.push_back({row.what(), file ? FullPath(SettingValueOf(context, row.word)) : FolderOfRow(context, row.word)});
  }
  return used;
}

std::vector<RunFolderUse> RunFolders(const InstallContext& context) {
  std::vector<RunFolderUse> folders;
  for (const RunFolderRow& row : RunFolderTable()) folders.push_back({row.what(), FolderOfRow(context, row.word)});
  return folders;
}

std::string SettingOf(const InstallContext& context, const std::string& path) {
  const std::string folder = PathKey(FolderPart(FullPath(path)));
  for (const RunFolderRow& row : RunFolderTable()) {
    if (row.finding == FolderFinding::kProgramFolder || PathKey(FolderOfRow(context, row.word)) != folder) continue;
    const bool programFolder =
        row.finding == FolderFinding::kFolderSettingElseProgram && SettingValueOf(context, row.word).empty();
    return programFolder ? kProgramFolderSetting : row.setting;
  }
  return "";
}
