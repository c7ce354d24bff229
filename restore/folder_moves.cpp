/*
 * Rewrites a run's journal so that paths recorded under folders that have since moved name their
 * new places. Each path is taken by the deepest move that holds it, which swaps the old folder
 * prefix for the new one. The folder lines are mapped first, into a list of their own, because
 * they can still lead to a refusal; entries and damaged lines are changed in place only after the
 * last one. An empty string returned means the mapping was done.
 */
#include "restore/folder_moves.h"

#include "fileio/folder_identity.h"
#include "fileio/folder_walk.h"
#include "fileio/path_rules.h"
#include "journal/run_folder.h"
#include "journal/run_folders.h"
#include "journal/run_store.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// `path` under the folder `from` as the same path under `to`; false when
// `from` does not hold it.
bool MapUnder(const FolderMove& move, const std::string& path, std::string* mapped) {
  const std::string fromKey = PathKey(WithoutTrailingSeparators(move.from));
  const std::string whole = WithoutTrailingSeparators(path);
  // Compared without trailing separators, so `C:\Old` and `C:\Old\` are the same folder; the
  // separator of `to` is kept only if `path` had one.
  if (PathKey(whole) == fromKey) {
    *mapped = path.size() > whole.size() ? move.to : WithoutTrailingSeparators(move.to);
    return true;
  }
  // Only a prefix ending at a separator is compared, so `C:\Old` does not take `C:\Older\a`. With
  // `C:\Old\` moved to `D:\New\`, `C:\Old\data\a` matches at i = 6 and rest becomes 7, giving
  // `D:\New\data\a`; the join relies on `to` ending in a separator.
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (!IsSeparator(path[i]) || PathKey(path.substr(0, i)) != fromKey) continue;
    std::size_t rest = i;
    while (rest < path.size() && IsSeparator(path[rest])) ++rest;
    *mapped = move.to + path.substr(rest);
    return true;
  }
  return false;
}

// The deepest move that holds `path`; null when none does.
const FolderMove* MoveOf(const std::vector<FolderMove>& moves, const std::string& path) {
  const FolderMove* deepest = nullptr;
  // The size test is strict, so of two moves from the same folder the first given wins.
  for (const FolderMove& m : moves)
    if (FolderHolds(m.from, path) && (!deepest || PathKey(m.from).size() > PathKey(deepest->from).size()))
      deepest = &m;
  return deepest;
}

bool MapPath(const std::vector<FolderMove>& moves, const std::string& path, std::string* mapped) {
  const FolderMove* move = MoveOf(moves, path);
  return move && MapUnder(*move, path, mapped);
}

std::string CheckFolder(const std::string& folder) {
  if (PathRoot(folder).empty()) return folder + " is not a full path";
  if (IsRootFolder(folder)) return folder + " is a root folder, never a folder of a run";
  return std::string();
}

}  // namespace

std::string MapMovedJournal(const std::vector<FolderMove>& moves, const std::string& here, bool madeElsewhere,
                            JournalContents* contents, MovedJournal* moved) {
  const std::string runs = RunsDir(here);
  for (const FolderMove& m : moves) {
    for (const std::string& folder : {m.from, m.to})
      if (const std::string problem = CheckFolder(folder); !problem.empty()) return problem;
    if (FolderHolds(runs, m.to)) return m.to + " lies in the runs folder " + runs + ", which no restore changes";
    bool holds = false;
    for (const RunFolderUse& f : contents->folders) holds = holds || FolderHolds(m.from, f.path);
    if (!holds) return "no folder of the run lies in " + m.from;
  }
  std::string programFrom;
  for (const RunFolderUse& f : contents->folders)
    if (IsProgramFolder(f)) programFrom = f.path;
  // A run made here keeps its program folder where no move names it.
  std::vector<FolderMove> all = moves;
  // Added as one more move, so that a deeper folder the user named still wins over it in MoveOf.
  if (!madeElsewhere && !programFrom.empty() && !MoveOf(moves, programFrom)) all.push_back({programFrom, here});
  std::vector<RunFolderUse> folders;
  for (const RunFolderUse& f : contents->folders) {
    std::string to;
    if (!MapPath(all, f.path, &to)) continue;
    // The program folder is this one; what lay in it lies in this one.
    if (IsProgramFolder(f) && PathKey(WithoutTrailingSeparators(to)) != PathKey(WithoutTrailingSeparators(here)))
      return "the program folder " + f.path + " would be " + to + ", not this installation's " + here;
    const bool inHere = FolderHolds(here, to);
    if (!programFrom.empty() && FolderHolds(programFrom, f.path) && !inHere)
      return f.path + ", in the program folder, would be " + to + ", outside this installation's " + here;
    folders.push_back(RunFolderUse(f.what, to, inHere ? std::nullopt : IdentityOf(to)));
  }
  bool programMapped = false;
  for (const RunFolderUse& f : folders) programMapped = programMapped || IsProgramFolder(f);
  if (madeElsewhere && !programMapped)
    return "the run was made in " + programFrom + ": name it with --moved-from " + programFrom;

  // Nothing below refuses, so changing the entries in place cannot leave a half-mapped journal
  // behind.
  MovedJournal result;
  std::set<std::string> said;
  for (JournalEntry& e : contents->entries) {
    std::string to;
    if (!MapPath(all, e.path, &to)) {
      result.unmapped.insert(e.number);
      continue;
    }
    // Has to come before e.path is overwritten: the old path is both the key for duplicates and
    // the first half of the pair.
    if (said.insert(PathKey(e.path)).second) result.mapped.push_back({e.path, to});
    e.path = to;
    // When no move holds backupOf it stays as recorded, and the entry still counts as mapped.
    if (!e.backupOf.empty() && MapPath(all, e.backupOf, &to)) e.backupOf = to;
  }
  for (DamagedLine& d : contents->damaged) {
    std::string to;
    if (!d.path.empty() && MapPath(all, d.path, &to)) d.path = to;
  }
  contents->folders = folders;
  *moved = result;
  return std::string();
}
