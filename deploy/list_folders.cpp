#include "deploy/list_folders.h"

#include "install/error_reason.h"
#include "fileio/file_ops.h"
#include "fileio/folder_search.h"
#include "journal/user_files.h"
#include "fileio/path_rules.h"
#include "install/left_entries.h"
#include "install/replace.h"
#include "platform/case_fold.h"
#include "platform/temp_names.h"
#include "platform/wildcard.h"
#include "settings/install_context.h"
#include "settings/run_folders_of.h"

namespace {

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
void RemoveStaging(const Staging& staging, const std::string& folder, Outcomes& out) {
  if (PathFits(folder) && staging.RemoveFolderIfEmpty(folder)) out.push_back(RemovedStagedOutcome(folder));
}

}  // namespace

InstallReport InstallListFolder(const InstallContext& context, UserFiles& files, const Staging& staging, const std::string& stagingName, const std::string& pattern,
                                RunFolderWord lists) {
  InstallReport report;
  const std::string folder = WithoutTrailingSeparators(context.programDir + stagingName);
  const std::string target = WithoutTrailingSeparators(SettingValueOf(context, lists));

  // Only the last level is created; a missing parent makes this fail and
  // each list then waits, its folder missing. A target in a staging folder
  // or the runs folder is never made: each list waits for a setting that
  // names a folder of the user's.
  // A folder that could not be made says so on a line of its own, with its
  // error (only a folder made is counted as created), and names the error
  // that stopped it in the reason of each list that then waits.
  FileError notMade;
  if (PathFits(target) && !staging.Reserves(target + "\\") && Probe(target) == Presence::kMissing) {
    const FileStatus made = files.CreateFolder(target);
    notMade = made.error;
    FileOutcome folderLine;
    folderLine.event = made ? Event::kCreated : Event::kSkipped;
    folderLine.path = made ? target : target + "\\";  // a folder not made: the setting that names it
    if (!made) {
      folderLine.reason = ReasonForFolderNotMade(made.error);
      folderLine.error = made.error;
    }
    report.outcomes.push_back(std::move(folderLine));
  }

  {
    FolderSearch search(folder + "\\*", "*");
    while (search.Next()) {
      const std::string stagedPath = folder + "\\" + search.name();
      if (search.isFolder() || !plat::WildcardMatch(pattern, search.name())) {
        report.outcomes.push_back(Left(stagedPath));
        continue;
      }
      // A list that could not be installed is left where it is, and so is
      // the staging folder, for the next run.
      report.Add(ReplaceListFileIfNewer(files, staging, stagedPath, PathIn(context, lists, search.name())));
    }
    Append(report.outcomes, LeftEntries(folder, search));
  }  // the search is closed before its folder is removed

  if (!notMade.none()) {
    const Reason why = ReasonForFolderNotMade(notMade);
    for (FileOutcome& o : report.outcomes)
      if (o.event == Event::kWaits && o.reason == Reason::kFolderMissing) {
        o.reason = why;
        o.error = notMade;
      }
    for (StagedFate& f : report.fates)
      if (f.fate == Fate::kWaits && f.cause == Reason::kFolderMissing) f.cause = why;
  }
  RemoveStaging(staging, folder, report.outcomes);
  return report;
}

InstallReport InstallRedesignLists(const InstallContext& context, UserFiles& files, const Staging& staging) {
  return InstallListFolder(context, files, staging, kRedesignListStaging, "*.asc", RunFolderWord::kRedesignLists);
}

InstallReport InstallLoadCombinationLists(const InstallContext& context, UserFiles& files, const Staging& staging) {
  return InstallListFolder(context, files, staging, kLoadCombinationListStaging, "*.xml", RunFolderWord::kLoadCombinationLists);
}

InstallReport RemoveStagingFolder(const InstallContext& context, UserFiles& files, const Staging& staging,
                                  const StagedNames& names) {
  InstallReport report;
  Outcomes& out = report.outcomes;
  const std::string folder = context.stagingDir();
  {
    FolderSearch search(folder + "*", "*");
    while (search.Next()) {
      const std::string path = folder + search.name();
      if (search.isFolder()) {
        out.push_back(Left(path));
        continue;
      }
      if (!PathFits(path)) continue;
      const auto named = [&](const std::vector<std::string>& list) {
        for (const std::string& name : list)
          if (plat::SameFolded(name, search.name())) return true;
        return false;
      };
      // A temporary file a stopped run of the program left beside a shipped
      // file it rebuilt is the program's own.
      if (!named(names.taken) && !plat::IsTempName(search.name())) {
        out.push_back(Left(path));
        continue;
      }
      if (named(names.keep)) continue;
      if (named(names.twins)) {
        FileOutcome o = Left(path);
        o.reason = Reason::kCaseDuplicate;
        out.push_back(std::move(o));
        continue;
      }
      // A shipped file is kept in the run folder, for a restore to put
      // back; a temporary file of the program's own just goes.
      const FileStatus removed =
          plat::IsTempName(search.name()) ? staging.Remove(path, true) : files.KeepStaged(staging, path, true);
      if (removed) {
        out.push_back(RemovedStagedOutcome(path));
      } else if (!removed.missing()) {
        FileOutcome o;
        o.event = Event::kSkipped;
        o.other = path;
        o.reason = ReasonFor(FailedOperation::kRemove, removed.error);
        o.error = removed.error;
        out.push_back(std::move(o));
      }
    }
    Append(out, LeftEntries(folder, search));
  }
  RemoveStaging(staging, folder, out);
  return report;
}
