// Before `restore` or `get` acts on a run folder, as OpenSSH's StrictModes
// and sudo check what they trust: the runs folder and the run folder may be
// written by no one but the program folder's owner and the administrators
// (root). A journal's line checks are no signature; whoever else may write
// there may have written what the restore would act on.
#pragma once

#include <string>

#include "restoretool/tool_arguments.h"

// The flag of someone who has checked the runs folder and trusts it as it
// is: `restore` and `get` then act without asking who may write it.
constexpr const char* kTrustRunsFolderFlag = "--trust-runs-folder";

// True when neither the runs folder `runsDir` nor its run folder `runName`
// may be written by anyone else, or when the arguments hold
// kTrustRunsFolderFlag. Otherwise says so, a line for each folder, and gives
// false: `refused run=N reason=writable_by_others path=FOLDER writable_by=WHO
// note=...` (reason=writers_unknown, with the error, where who may write it
// cannot be told), with dry_run=yes for a dry run.
bool RunFolderTrusted(const ToolArguments& arguments, const std::string& runsDir, const std::string& runName,
                      bool dryRun, const ToolOutput& out);
