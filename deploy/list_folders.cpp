#include "deploy/list_folders.h"

#include "fileio/file_ops.h"
#include "fileio/folder_search.h"
#include "journal/journaled_change.h"
#include "fileio/path_rules.h"
#include "install/replace.h"
#include "platform/case_fold.h"
#include "platform/wildcard.h"
#include "settings/install_context.h"

namespace {


// Two file names that the file system takes for one.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!plat::SameFolded(a[i], b[i])) return false;
  }
  return true;
}


// Something a staging folder holds that no step takes: it stays, and so
// does its folder.
FileOutcome Left(const std::string& path) {
  FileOutcome o;
  o.event = Event::kLeft;
  o.other = path;
  o.reason = Reason::kNotTaken;
  return o;
}

// Removes an emptied staging folder; one that still holds something stays.
void RemoveStaging(const std::string& staging, Outcomes& out) {
  if (PathFits(staging) && RemoveEmptyFolder(staging)) out.push_back(RemovedStagedOutcome(staging));
}

}  // namespace

InstallReport InstallListFolder(const InstallContext& run, const std::string& stagingName, const std::string& pattern,
                                const std::string& targetDir) {
  InstallReport report;
  const std::string staging = WithoutTrailingSeparators(run.programDir + stagingName);
  const std::string target = WithoutTrailingSeparators(targetDir);

  // Only the last level is created; a missing parent makes this fail and
  // each list then waits, its folder missing.
  if (PathFits(target) && Probe(target) == Presence::kMissing && CreateFolderJournaled(target)) {
    FileOutcome created;
    created.event = Event::kCreated;
    created.path = target;
    report.outcomes.push_back(std::move(created));
  }

  {
    FolderSearch search(staging + "\\*", "*");
    while (search.Next()) {
      const std::string stagedPath = staging + "\\" + search.name();
      if (search.isFolder() || !plat::WildcardMatch(pattern, search.name())) {
        report.outcomes.push_back(Left(stagedPath));
        continue;
      }
      // A list that could not be installed is left where it is, and so is
      // the staging folder, for the next run.
      report.Add(ReplaceListFileIfNewer(stagedPath, target + "\\" + search.name()));
    }
  }  // the search is closed before its folder is removed

  RemoveStaging(staging, report.outcomes);
  return report;
}

InstallReport InstallRedesignLists(const InstallContext& run) {
  return InstallListFolder(run, "temp_rlists\\", "*.asc", run.redesignListDir);
}

InstallReport InstallLoadCombinationLists(const InstallContext& run) {
  return InstallListFolder(run, "temp_LClists\\", "*.xml", run.lcListDir);
}

InstallReport RemoveStagingFolder(const InstallContext& run, const std::vector<std::string>& keep) {
  InstallReport report;
  Outcomes& out = report.outcomes;
  const std::string staging = run.stagingDir();
  {
    FolderSearch search(staging + "*", "*");
    while (search.Next()) {
      const std::string path = staging + search.name();
      if (search.isFolder()) {
        out.push_back(Left(path));
        continue;
      }
      if (!PathFits(path)) continue;
      bool kept = false;
      for (const std::string& name : keep) kept = kept || SameName(name, search.name());
      if (kept) continue;
      ClearReadOnly(path);
      const FileStatus removed = RemoveFile(path);
      if (removed) {
        out.push_back(RemovedStagedOutcome(path));
      } else if (!removed.missing()) {
        FileOutcome o;
        o.event = Event::kSkipped;
        o.other = path;
        o.reason = removed.error.is(ErrorKind::kLocked) ? Reason::kLocked : Reason::kRemoveFailed;
        o.error = removed.error;
        out.push_back(std::move(o));
      }
    }
  }
  RemoveStaging(staging, out);
  return report;
}
