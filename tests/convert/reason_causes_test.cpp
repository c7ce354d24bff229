// The reason a log line gives names the cause: each error the fault layer
// injects, at each kind of operation a run does, gives the reason the
// reasons' table of docs/run-log.md promises for it. Each case is a whole
// run of the sample with one operation on one file failing from then on;
// its reason is read from the log's line about that file. (The backup's
// case fails every operation on the backup's name; the copy's the creation
// of the temporary copy of a list file.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/file_error.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/paths.h"
#include "tests/support/run_log_check.h"
#include "tests/support/sample_installation.h"
#include "tests/support/temp_dir.h"

namespace {

// The errors, one of each kind the file layer tells apart.
const plat::DWORD kErrors[] = {plat::ERROR_DISK_FULL,          plat::ERROR_ACCESS_DENIED,
                               plat::ERROR_FILENAME_EXCED_RANGE, plat::ERROR_SHARING_VIOLATION,
                               plat::ERROR_BAD_FILE_TYPE,      plat::ERROR_WRITE_FAULT};

struct Operation {
  const char* what;
  const char* call;  // the operation that fails
  std::string file;  // the file it fails on, relative to the program folder
  std::string line;  // the file the line with the reason names, relative to the program folder
  // The reason for each of kErrors, in order.
  std::vector<const char*> reasons;
};

std::string Slashed(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// The reason of the first waits or skipped line that names `file`, as its
// path or its shipped file.
std::string ReasonNaming(const std::vector<LogLine>& block, const std::string& file) {
  for (const LogLine& line : block) {
    if (line.event != "waits" && line.event != "skipped") continue;
    for (const char* key : {"path", "shipped"})
      if (PathEndsWith(Slashed(line.Field(key)), file, true)) return line.Field("reason");
  }
  return "(no line)";
}

TEST(ReasonCauses, EachInjectedErrorAtEachKindOfOperationGivesTheReasonTheTablePromises) {
  const std::string lib = "libs/ml_lib32.fil";
  const Operation operations[] = {
      {"read", "ReadFile", lib, lib,
       {"unreadable", "unreadable", "path_too_long", "locked", "not_a_file", "unreadable"}},
      {"write", "WriteFile", TempFileFor(lib), lib,
       {"copy_failed", "copy_failed", "path_too_long", "locked", "not_a_file", "copy_failed"}},
      {"rename over", "MoveFileExA", TempFileFor(lib), lib,
       {"copy_failed", "copy_failed", "path_too_long", "locked", "not_a_file", "copy_failed"}},
      {"backup", "", "libs/ml_lib32.BAK", lib,
       {"no_backup", "no_backup", "path_too_long", "locked", "not_a_file", "no_backup"}},
      {"copy", "CreateFileA", TempFileFor("lists/LC/combos.xml"), "lists/LC/combos.xml",
       {"copy_failed", "copy_failed", "path_too_long", "locked", "not_a_file", "copy_failed"}},
      {"remove", "DeleteFileA", "temp_databases/canada32.fil", "temp_databases/canada32.fil",
       {"remove_failed", "remove_failed", "path_too_long", "locked", "not_a_file", "remove_failed"}},
      {"folder creation", "CreateDirectoryA", "kelm__redesign_lists", "temp_rlists/beams.asc",
       {"disk_full", "no_rights", "path_too_long", "folder_not_made", "folder_not_made", "folder_not_made"}},
  };
  SampleInstallation sample(SampleScenario::kFirstInstall);
  const std::string& p = sample.programDir();
  for (const Operation& op : operations) {
    for (std::size_t i = 0; i < sizeof kErrors / sizeof kErrors[0]; ++i) {
      const plat::DWORD error = kErrors[i];
      SCOPED_TRACE(std::string(op.what) + " " + op.call + " " + op.file + ": " + ErrorText(ErrorFromCode(error)));
      sample.LayAgain();
      {
        FaultFileOps faults;
        faults.fastDisk = true;
        faults.FailOn(op.call, op.file, FaultFileOps::Mode::kFromThenOn, error);
        sample.Run();
        EXPECT_GT(faults.faults(), 0) << "the call was never made";
      }
      const std::vector<LogLine> block = LastRunLogBlock(ReadBytes(p + "kelmdbconv.log"));
      EXPECT_EQ(ReasonNaming(block, op.line), op.reasons[i]);
    }
  }
}

}  // namespace
