// The temporary files a stopped run may have left in the user's folders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The program's own temporary files (platform/temp_names.h, IsOwnTempName)
// found now in the folders of the entries in the journal of run `runNumber`
// in `runsDir`: each entry's folder, and a folder it made, that lies in the
// run's folders as its journal names them. None when the run folder or its
// journal is missing, unread, or damaged as a whole, and when the run was
// made in another program folder (its folders are that installation's). A file the user named
// otherwise is never given. `runNumber` 0 (a marker that did not read):
// the newest run folder's.
std::vector<std::string> StoppedRunTempFiles(const std::string& runsDir, std::uint32_t runNumber);
