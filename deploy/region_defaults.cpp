/*
 * Puts the chosen region's default files into the program directory in one of two ways. Keeping
 * mode goes straight to the copy. A reset first collects the names whose installed file already
 * equals the shipped one, deletes the other matching files, then copies. The same set of names
 * goes to both the delete and the copy, so a file the first spares is reported as kept by the
 * second. It has to be built before the delete, since it is found by comparing the installed files
 * with the shipped ones.
 */
#include "deploy/region_defaults.h"

#include "install/error_reason.h"
#include "fileio/compare.h"
#include "fileio/file_ops.h"
#include "fileio/folder_search.h"
#include "install/guarded_install.h"
#include "install/left_entries.h"
#include "fileio/path_rules.h"
#include "platform/case_fold.h"
#include "settings/install_context.h"
#include "settings/region_table.h"

namespace {

constexpr const char* kDefaultFilePattern = "*_2d*.def";

// Indexes the region table unchecked, so callers test IsValidRegion first. The result has no
// trailing separator; callers add it.
std::string RegionDir(const InstallContext& context) {
  return context.programDir + "kelm__region_defaults\\" + RegionTable[context.regionIndex];
}

}  // namespace

std::set<std::string> DefaultsAsShipped(const InstallContext& context) {
  std::set<std::string> same;
  if (!IsValidRegion(context.regionIndex)) return same;
  const std::string regionDir = RegionDir(context);
  FolderSearch search(regionDir + "\\" + kDefaultFilePattern, kDefaultFilePattern);
  while (search.Next()) {
    if (search.isFolder()) continue;
    const std::string shipped = regionDir + "\\" + search.name();
    const std::string installed = context.programDir + search.name();
    if (!PathFits(shipped) || !PathFits(installed)) continue;
    const FileFacts a = Inspect(shipped), b = Inspect(installed);
    // Cheap facts come first, so bytes are compared only when time and size agree. Two files of
    // 900 bytes with equal content but different times do not count as the same, and a reset
    // replaces the installed one.
    if (a.presence != Presence::kFile || b.presence != Presence::kFile || a.readOnly || b.readOnly ||
        a.lastWrite != b.lastWrite || a.size != b.size)
      continue;
    // Names go in folded, so the lookups in the delete and the copy must fold theirs too.
    if (FilesIdentical(shipped, installed) == Comparison::kIdentical) same.insert(plat::FoldCase(search.name()));
  }
  return same;
}

InstallReport DeleteInstalledDefaults(UserFiles& files, const std::string& programDir, const std::set<std::string>& asShipped) {
  InstallReport report;
  FolderSearch search(programDir + kDefaultFilePattern, kDefaultFilePattern);
  while (search.Next()) {
    if (search.isFolder() || asShipped.count(plat::FoldCase(search.name()))) continue;
    const std::string path = programDir + search.name();
    if (!PathFits(path)) continue;
    bool wasReadOnly = false;
    std::uint32_t links = 1;
    // Any failure here other than kHasLinks is passed over: the removal is still tried, and its
    // own error is the one reported.
    const FileStatus normal = files.MakeNormal(path, &wasReadOnly, &links);
    // A read-only file with other names keeps its flag, and its name.
    const FileStatus removed = normal.error.is(ErrorKind::kHasLinks) ? normal : files.Remove(path);
    // A file already gone by now gets no outcome, neither removed nor skipped.
    if (removed.missing()) continue;
    FileOutcome o;
    o.path = path;
    o.wasReadOnly = wasReadOnly;
    o.links = links;
    if (removed) {
      o.event = Event::kRemoved;
    } else {
      o.event = Event::kSkipped;
      o.reason = ReasonFor(FailedOperation::kRemove, removed.error);
      o.error = removed.error;
    }
    report.outcomes.push_back(std::move(o));
  }
  return report;
}

InstallReport CopyRegionDefaults(const InstallContext& context, UserFiles& files, CopyMode mode, const std::set<std::string>& asShipped) {
  InstallReport report;
  if (!IsValidRegion(context.regionIndex)) return report;
  const std::string regionDir = RegionDir(context);
  if (Probe(regionDir) != Presence::kFolder) return report;

  FolderSearch search(regionDir + "\\" + kDefaultFilePattern, kDefaultFilePattern);
  while (search.Next()) {
    if (search.isFolder()) continue;
    const std::string name = search.name();
    const std::string shippedPath = regionDir + "\\" + name;
    const std::string installedPath = context.programDir + name;
    // Reset: the user's files were deleted; the region's set takes their
    // place, but for a file that is already as shipped.
    if (mode == CopyMode::kReplace && asShipped.count(plat::FoldCase(name))) {
      FileOutcome o;
      o.path = installedPath;
      o.other = shippedPath;
      o.event = Event::kKept;
      o.reason = Reason::kIdentical;
      report.outcomes.push_back(std::move(o));
      report.fates.push_back({shippedPath, Fate::kNotNeeded, Reason::kNone, true});
      continue;
    }
    InstallUnstaged(files, shippedPath, installedPath, mode, report);
  }
  Append(report.outcomes, LeftEntries(regionDir, search));
  return report;
}

InstallReport InstallRegionDefaults(const InstallContext& context, UserFiles& files) {
  // A wrong region argument must never cost the user the default files.
  if (!IsValidRegion(context.regionIndex)) return InstallReport();
  if (context.resetRegionDefaults != 0) {
    const std::set<std::string> asShipped = DefaultsAsShipped(context);
    InstallReport report = DeleteInstalledDefaults(files, context.programDir, asShipped);
    report.Add(CopyRegionDefaults(context, files, CopyMode::kReplace, asShipped));
    return report;
  }
  // No set is passed, as the copy consults it only under kReplace.
  return CopyRegionDefaults(context, files, CopyMode::kKeepExisting);
}
