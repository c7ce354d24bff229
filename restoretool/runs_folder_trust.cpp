/*
 * Asks about two folders, the runs folder and then the run's own, and prints a refusal line for
 * each that fails. The answer gathers over both instead of stopping at the first, so one call
 * tells a person about either folder.
 */
#include "restoretool/runs_folder_trust.h"

#include <cstdint>

#include "fileio/folder_rights.h"
#include "journal/run_folder.h"
#include "record/log_line.h"
#include "record/words.h"

namespace {

constexpr const char* kWhatToDo =
    "only the program folder's owner and administrators may write it, since the restore acts on what it holds: "
    "take the others' right to write it away (chmod go-w, or on Windows in the folder's security settings), or, "
    "once you have checked what it holds, run again with --trust-runs-folder; nothing was changed";

}  // namespace

bool RunFolderTrusted(const ToolArguments& a, const std::string& runsDir, const std::string& runName, bool dryRun,
                      const ToolOutput& out) {
  if (a.flags.count(kTrustRunsFolderFlag) != 0) return true;
  RunFolderId id;
  // A name that does not parse is reported as run 0; the folders are checked all the same.
  const std::int64_t run = ParseRunFolderName(runName, &id) ? static_cast<std::int64_t>(id.runNumber) : 0;
  bool trusted = true;
  // `runsDir` must end in its separator, since the name is joined straight to it.
  for (const std::string& folder : {runsDir, runsDir + runName + "\\"}) {
    std::string others;
    FileError error;
    const bool told = OtherWritersOf(folder, a.programDir, &others, &error);
    // An empty list counts only when the query succeeded; a failed one refuses too.
    if (told && others.empty()) continue;
    trusted = false;
    RunLogLine refused(LocalTime{}, kEventRefused);
    refused.Field(kKeyRun, run).Field(kKeyReason, told ? kReasonWritableByOthers : kReasonWritersUnknown).Field(kKeyPath, folder);
    if (told) refused.Field(kKeyWritableBy, others);
    else refused.Error(error);
    refused.Field(kKeyNote, kWhatToDo);
    if (dryRun) refused.Field(kKeyDryRun, kYes);
    out(refused.body());
  }
  return trusted;
}
