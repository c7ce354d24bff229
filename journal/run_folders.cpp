/*
 * Turns folder line words to text and back, tests a journal's folder lines as a set, and reaches a
 * recorded folder on disk by identity. Containment is decided on PathKey text alone; RunFolderSet
 * then picks the deepest holding folder and walks down from it, so the text picks the start and
 * the disk has the last word. FolderLinesProblem and InRunFolders touch no disk: they judge only
 * what the lines and paths say.
 */
#include "journal/run_folders.h"

#include <set>

#include "fileio/path_rules.h"
#include "journal/run_folder.h"
#include "fileio/folder_identity.h"

namespace {

// Both directions read this one table, so a word added to RunFolderWord needs a row here: without
// it its text is "" and ParseRunFolderWord cannot give it.
const struct {
  RunFolderWord word;
  const char* text;
} kWords[] = {
    {RunFolderWord::kProgram, "program"},
    {RunFolderWord::kShapeDatabases, "shape_databases"},
    {RunFolderWord::kShapeDatabasesWhole, "shape_databases_whole"},
    {RunFolderWord::kLegacyDatabase, "legacy_database"},
    {RunFolderWord::kMovingLoadLibrary, "moving_load_library"},
    {RunFolderWord::kSpectraLibrary, "spectra_library"},
    {RunFolderWord::kWoodDatabases, "wood_databases"},
    {RunFolderWord::kRedesignLists, "redesign_lists"},
    {RunFolderWord::kLoadCombinationLists, "load_combination_lists"},
};

}  // namespace

const char* RunFolderWordText(RunFolderWord word) {
  for (const auto& w : kWords)
    if (w.word == word) return w.text;
  return "";
}

bool ParseRunFolderWord(const std::string& text, RunFolderWord* word) {
  for (const auto& w : kWords)
    if (text == w.text) {
      *word = w.word;
      return true;
    }
  return false;
}

bool IsProgramFolder(const RunFolderUse& folder) { return folder.what == RunFolderWordText(RunFolderWord::kProgram); }

// Trailing separators go first, so that a created folder given as "a/b/" yields the folder it is
// made in, not itself.
std::string FolderOfChange(const std::string& path) { return FolderPart(WithoutTrailingSeparators(path)); }

bool FolderHolds(const std::string& folder, const std::string& inner) {
  std::string key = PathKey(folder);
  const std::string in = PathKey(inner);
  if (key.empty() || in.empty()) return false;
  if (in == key) return true;
  // The separator keeps a mere shared beginning from matching: "c:/prog" becomes "c:/prog/", which
  // "c:/program" does not start with.
  if (key.back() != '/') key += '/';
  return in.size() > key.size() && in.compare(0, key.size(), key) == 0;
}

// The result points into `folders` and lasts only as long as that vector is left unchanged.
const RunFolderUse* DeepestHolding(const std::vector<RunFolderUse>& folders, const std::string& folder) {
  const RunFolderUse* deepest = nullptr;
  for (const RunFolderUse& f : folders) {
    if (IsRootFolder(f.path) || !FolderHolds(f.path, folder)) continue;
    // All candidates hold the same folder, so the longer key is the deeper one; on equal keys the
    // first line stays.
    if (!deepest || PathKey(f.path).size() > PathKey(deepest->path).size()) deepest = &f;
  }
  return deepest;
}

std::string FolderLinesProblem(const JournalContents& contents, bool outOfPlace) {
  // No folder at all: no entry lies in one, and none is acted on.
  if (contents.folders.empty()) return std::string();
  std::size_t programs = 0;
  std::set<std::string> known;
  for (const RunFolderUse& f : contents.folders) {
    RunFolderWord word;
    if (!ParseRunFolderWord(f.what, &word)) return "a folder line names a folder no run uses, " + f.what;
    if (word == RunFolderWord::kProgram) ++programs;
    if (PathRoot(f.path).empty()) return "the folder line of " + f.path + " does not give a full path";
    if (IsRootFolder(f.path)) return "a root folder, " + f.path + ", is never a run folder";
    if (f.identity && !known.insert(PathKey(f.path)).second) return "two folder lines name " + f.path;
  }
  if (programs != 1) return std::to_string(programs) + " program folder lines, not one";
  if (outOfPlace) return "a folder line does not come right before the run's first change in it";
  return std::string();
}

RunFolderSet::RunFolderSet(const std::vector<RunFolderUse>& folders, const std::string& programDir)
    : folders_(folders) {
  // Works on the set's own copy, so the caller's lines keep their missing identity.
  for (RunFolderUse& f : folders_) {
    if (!IsProgramFolder(f)) continue;
    // A journal that does not say: the program folder is the one the run
    // folder lies in, which the run's place was checked against.
    if (!f.identity) f.identity = IdentityOf(programDir);
    break;
  }
}

Reach RunFolderSet::ReachFolder(const std::string& folder, FolderWalk* walk, FileError* error) const {
  const RunFolderUse* base = DeepestHolding(folders_, folder);
  // A folder whose identity the journal does not give counts only inside
  // the program folder, walked from there.
  if (base && !base->identity) {
    base = nullptr;
    for (const RunFolderUse& f : folders_)
      if (IsProgramFolder(f) && f.identity && FolderHolds(f.path, folder)) base = &f;
  }
  if (!base) return Reach::kFolderChanged;
  const WalkEnd end = walk->Walk(base->path, NamesBelow(base->path, folder), error);
  // Compared before the walk's end is looked at: a swapped base folder gives kFolderChanged even
  // when the walk below it ended at a link or a missing name.
  if (!walk->held().empty() && walk->held().front().identity() != base->identity) return Reach::kFolderChanged;
  switch (end) {
    case WalkEnd::kReached: return Reach::kReached;
    case WalkEnd::kIsLink: return Reach::kIsLink;
    case WalkEnd::kMissing: return Reach::kMissing;
    case WalkEnd::kNotAFolder: return Reach::kFolderChanged;
    case WalkEnd::kFailed: break;
  }
  return Reach::kFailed;
}

Reach RunFolderSet::ReachChange(const std::string& path, FolderWalk* walk, std::string* at, FileError* error) const {
  const std::string folder = FolderOfChange(path);
  // A created run folder, say "d:/lists", has a parent no run folder holds, so it is walked as
  // itself. The local walk lets go of it on return, and the caller's `walk` is not used.
  if (!DeepestHolding(folders_, folder) && DeepestHolding(folders_, path)) {
    FolderWalk itself;
    const Reach reach = ReachFolder(path, &itself, error);
    if (reach == Reach::kReached) *at = path;
    return reach;
  }
  const Reach reach = ReachFolder(folder, walk, error);
  if (reach == Reach::kReached) *at = walk->reached().path() + NamePart(WithoutTrailingSeparators(path));
  return reach;
}

bool InRunFolders(const std::string& path, const std::vector<RunFolderUse>& folders) {
  const std::string key = PathKey(path);
  // No part may lead out of a folder, nor into the runs folder.
  std::size_t start = 0;
  // With "<=" the last part is tested too: for "c:/ab" the parts are "c:" and "ab", then start is
  // 6, past the size of 5.
  while (start <= key.size()) {
    std::size_t slash = key.find('/', start);
    if (slash == std::string::npos) slash = key.size();
    const std::string part = key.substr(start, slash - start);
    if (part == "." || part == ".." || part == PathKey(kRunFoldersName)) return false;
    start = slash + 1;
  }
  for (const RunFolderUse& f : folders) {
    std::string folder = PathKey(f.path);
    // An empty key has no last character to look at below.
    if (folder.empty()) continue;
    if (key == folder) return true;
    if (folder.back() != '/') folder += '/';
    if (key.size() > folder.size() && key.compare(0, folder.size(), folder) == 0) return true;
  }
  return false;
}
