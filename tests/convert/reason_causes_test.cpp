// The reason a log line gives names the cause: each error the fault layer
// injects, at each kind of operation a run does, gives the reason the
// reasons' table of docs/run-log.md promises for it. Each case is a whole
// run of the sample with one operation on one file failing from then on;
// its reason is read from the log's line about that file. (The backup's
// case fails every operation on the backup's name; the copy's the creation
// of the temporary copy of a list file. A flag's case fails the clearing of
// a read-only file's flag: the replacement over it that follows fails for
// the flag, and the line names the flag's own error.)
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
  // `file` is read-only when the run starts (an earlier backup is laid
  // where the sample has none), and the line's error= is the injected
  // error.
  bool readOnly = false;
};

std::string Slashed(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// The field `key` (reason=, error=) of the first waits or skipped line that
// names `file`, as its path or its shipped file.
std::string FieldNaming(const std::vector<LogLine>& block, const std::string& file, const std::string& key) {
  for (const LogLine& line : block) {
    if (line.event != "waits" && line.event != "skipped") continue;
    for (const char* naming : {"path", "shipped"})
      if (PathEndsWith(Slashed(line.Field(naming)), file, true)) return line.Field(key);
  }
  return "(no line)";
}

// Runs the sample once for each operation and each of kErrors, and checks
// the reason (and, for a read-only file's case, the error) of the line.
void ExpectTheReasons(const std::vector<Operation>& operations) {
  SampleInstallation sample(SampleScenario::kFirstInstall);
  const std::string& p = sample.programDir();
  for (const Operation& op : operations) {
    for (std::size_t i = 0; i < sizeof kErrors / sizeof kErrors[0]; ++i) {
      const plat::DWORD error = kErrors[i];
      SCOPED_TRACE(std::string(op.what) + " " + op.call + " " + op.file + ": " + ErrorText(ErrorFromCode(error)));
      sample.LayAgain();
      if (op.readOnly) {
        if (!PathExists(p + op.file)) WriteBytes(p + op.file, "an earlier backup");
        SetReadOnly(p + op.file, true);
      }
      {
        FaultFileOps faults;
        faults.fastDisk = true;
        faults.FailOn(op.call, op.file, FaultFileOps::Mode::kFromThenOn, error);
        sample.Run();
        EXPECT_GT(faults.faults(), 0) << "the call was never made";
      }
      const std::vector<LogLine> block = LastRunLogBlock(ReadBytes(p + "kelmdbconv.log"));
      EXPECT_EQ(FieldNaming(block, op.line, "reason"), op.reasons[i]);
      if (op.readOnly) {
        EXPECT_EQ(FieldNaming(block, op.line, "error"), std::to_string(error));
      }
    }
  }
}

const std::string kLib = "libs/ml_lib32.fil";

TEST(ReasonCauses, EachInjectedErrorAtEachKindOfOperationGivesTheReasonTheTablePromises) {
  const std::string& lib = kLib;
  ExpectTheReasons({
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
  });
}

// The clearing of a read-only file's flag. (Its name holds "ReadOnly": the
// Windows suite runs it as an unprivileged user, since Wine run as root
// writes over a read-only file, and nothing would fail for the flag.)
// The shipped file's and the user's file's cases are held by the Linux
// build alone: there the file is replaced by a rename over it, which
// Windows refuses on a read-only file, and our layer refuses as it does,
// but Wine (even unprivileged) lets through, so nothing would fail for the
// flag. The backup is written into, which both refuse.
TEST(ReasonCauses, AReadOnlyFlagThatCannotBeClearedGivesTheFlagsOwnError) {
  const std::string& lib = kLib;
  std::vector<Operation> operations = {
      {"backup's flag", "SetFileAttributesA", "libs/ml_lib32.BAK", lib,
       {"no_backup", "no_backup", "path_too_long", "locked", "not_a_file", "no_backup"}, true},
  };
#ifndef _WIN32
  operations.push_back({"shipped file's flag", "SetFileAttributesA", "temp_databases/aiscdb32.fil", "aiscdb32.fil",
                        {"copy_failed", "copy_failed", "path_too_long", "locked", "not_a_file", "copy_failed"}, true});
  operations.push_back({"user's file's flag", "SetFileAttributesA", lib, lib,
                        {"copy_failed", "copy_failed", "path_too_long", "locked", "not_a_file", "copy_failed"}, true});
#endif
  ExpectTheReasons(operations);
}

// A flag clearing that fails on a file that is not read-only stops nothing:
// the merge over it needs no flag cleared.
TEST(ReasonCauses, AFlagThatCouldNotBeClearedOnAFileThatIsNotReadOnlyStopsNothing) {
  const std::string lib = "libs/ml_lib32.fil";
  SampleInstallation sample(SampleScenario::kFirstInstall);
  const std::string& p = sample.programDir();
  for (const plat::DWORD error : kErrors) {
    SCOPED_TRACE(ErrorText(ErrorFromCode(error)));
    sample.LayAgain();
    {
      FaultFileOps faults;
      faults.fastDisk = true;
      faults.FailOn("SetFileAttributesA", lib, FaultFileOps::Mode::kFromThenOn, error);
      sample.Run();
      EXPECT_GT(faults.faults(), 0) << "the call was never made";
    }
    const std::vector<LogLine> block = LastRunLogBlock(ReadBytes(p + "kelmdbconv.log"));
    EXPECT_EQ(FieldNaming(block, lib, "reason"), "(no line)");
    EXPECT_TRUE(PathExists(p + "libs/ml_lib32.BAK"));
  }
}

}  // namespace
