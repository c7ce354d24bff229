// The staging folders and the runs folder are never a user's folders: a
// setting (or the current folder, where an empty setting uses it) that names
// one of them, or a folder inside one, or a link to one, makes the shipped
// files of its step wait with reserved_folder and the setting named. Nothing
// there is changed or removed by the run, and a restore afterwards leaves
// every byte a user put there.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "convert/entry.h"
#include "restoretool/restore_tool.h"
#include "tests/support/folder_contents.h"
#include "tests/support/paths.h"
#include "tests/support/run_log_check.h"
#include "tests/support/sample_installation.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

struct Row {
  const char* what;
  const char* key;    // the setting that names the folder ("" leaves it empty)
  const char* value;  // its value, relative to the program folder
  const char* startIn;  // the current folder the run starts in, relative to the program folder
  std::function<void(const std::string& p)> arrange;
  std::vector<const char*> staged;  // relative to p: what must still be staged after the run
  const char* setting;  // the setting its waits line names (null: each its own)
};

// The sample's settings file with `key` set to `value`.
void SetSetting(const std::string& p, const std::string& key, const std::string& value) {
  std::string settings = ReadBytes(p + "kelm2dw.ini");
  const std::string from = "\r\n" + key + "=";
  const std::size_t at = settings.find(from);
  ASSERT_NE(at, std::string::npos) << key;
  const std::size_t end = settings.find("\r\n", at + from.size());
  settings.replace(at + from.size(), end - at - from.size(), value);
  WriteBytes(p + "kelm2dw.ini", settings);
}

TEST(ReservedFolders, ASettingThatNamesAStagingOrTheRunsFolderMakesItsFilesWaitAndLosesNothing) {
  const Row rows[] = {
      {"the shape folder is the database staging folder", "SHAPEPATH", "temp_databases\\", "",
       [](const std::string&) {}, {"temp_databases/gen_db32.fil", "temp_databases/canada32.fil"}, "SHAPEPATH"},
      {"the moving-load library's folder is the database staging folder", "MLPATH", "temp_databases", "",
       [](const std::string&) {}, {"temp_databases/ml_lib32.fil"}, "MLPATH"},
      {"an empty shape setting, the run started in the database staging folder", "", "", "temp_databases/",
       [](const std::string&) {}, {"temp_databases/aisidb32.fil", "temp_databases/ml_lib32.fil"}, nullptr},
      {"the wood folder lies in the runs folder", "WOODPATH", "kelmdbconv.runs\\000009-20261217-091402\\", "",
       [](const std::string& p) { MakeDirectory(p + "kelmdbconv.runs/000009-20261217-091402"); },
       {"temp_databases/wood32.fil"}, "WOODPATH"},
      {"the redesign list folder is its own staging folder", "DESIGNLISTPATH", "temp_rlists", "",
       [](const std::string&) {}, {"temp_rlists/beams.asc"}, "DESIGNLISTPATH"},
#ifndef _WIN32
      {"the wood folder is a link to the database staging folder", "WOODPATH", "woodlink\\", "",
       [](const std::string& p) {
         RemoveTree(p + "wood");
         ASSERT_EQ(symlink((p + "temp_databases").c_str(), (p + "woodlink").c_str()), 0);
       },
       {"temp_databases/wood32.fil"}, "WOODPATH"},
#endif
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    const std::string p = dir / "KELM 2D/";
    MakeDirectory(p);
    const SampleArguments args = LaySampleInstallation(p, SampleScenario::kFirstInstall);
    if (*row.key) SetSetting(p, row.key, row.value);
    row.arrange(p);
    // The user's own files where the setting points.
    WriteBytes(p + "temp_databases/users_own.fil", "the user's own");
    WriteBytes(p + "temp_rlists/users_own.asc.txt", "the user's own list");
    std::vector<std::string> stagedBefore;
    for (const char* staged : row.staged) stagedBefore.push_back(ReadBytes(p + staged));
    {
      CurrentFolder here(p + row.startIn);
      RunUtility({"kelmdbconv", std::to_string(args.region), std::to_string(args.reset)}, p, RunWithoutFrame);
    }

    for (std::size_t i = 0; i < row.staged.size(); ++i)
      EXPECT_TRUE(ReadBytes(p + row.staged[i]) == stagedBefore[i]) << row.staged[i] << " did not wait as it was";
    const std::string log = ReadBytes(p + "kelmdbconv.log");
    ASSERT_EQ(RunLogProblems(log), "");
    const std::vector<LogLine> block = LastRunLogBlock(log);
    for (const char* staged : row.staged) {
      const LogLine* line = nullptr;
      for (const LogLine& l : block)
        if (l.Has("shipped") && RelativePath(l.Field("shipped"), p) == RelativePath(staged, "")) line = &l;
      ASSERT_NE(line, nullptr) << "no line names " << staged;
      EXPECT_EQ(line->event, "waits");
      EXPECT_EQ(line->Field("reason"), "reserved_folder");
      if (row.setting) {
        EXPECT_EQ(line->Field("setting"), row.setting);
      }
    }
    EXPECT_EQ(block.back().Field("result"), "incomplete");

    // The restore of the run puts back what it changed, and leaves the
    // user's files where the setting pointed as they are.
    EXPECT_EQ(RunRestoreTool({"kelmdbrestore", "restore"}, p, [](const std::string&) {}), 0);
    EXPECT_EQ(ReadBytes(p + "temp_databases/users_own.fil"), "the user's own");
    EXPECT_EQ(ReadBytes(p + "temp_rlists/users_own.asc.txt"), "the user's own list");
    for (std::size_t i = 0; i < row.staged.size(); ++i)
      EXPECT_TRUE(ReadBytes(p + row.staged[i]) == stagedBefore[i]) << row.staged[i] << " changed";
  }
}

}  // namespace
