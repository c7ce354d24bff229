// status tells the installation's health as it is when asked, over real
// runs of the utility: the machine, the shipped files still staged with the
// reason the last run that dealt with each gave, the operations that
// failed, a settings file that could not be read, and each database as it
// reads now; the state and exit code follow the worst of them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fileio/host_name.h"
#include "journal/run_store.h"
#include "platform/fileapi.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/sample_installation.h"
#include "tests/support/status_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

struct Row {
  const char* what;
  std::function<void(const SampleInstallation& s, const std::string& p)> make;
  const char* state;
  int code;
  std::vector<std::string> json;   // pieces the JSON holds (the program folder written as {p})
  std::vector<std::string> plain;  // pieces the line holds
};

// `piece` with {p} replaced by the program folder as the run's paths begin
// with it, written as JSON and the log quote it (a backslash doubled). On
// Windows the run names its folders with the system's separator.
std::string WithFolder(std::string piece, std::string p) {
#ifdef _WIN32
  if (!p.empty() && p.back() == '/') p.back() = '\\';
#endif
  std::string quoted;
  for (char c : p) quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
  const std::string mark = "{p}";
  for (std::size_t at = piece.find(mark); at != std::string::npos; at = piece.find(mark))
    piece.replace(at, mark.size(), quoted);
  return piece;
}

TEST(InstallationHealth, TheStateFollowsTheWorstAndSaysWhatWaitsAndWhy) {
  const Row rows[] = {
      {"a clean run: every database reads, with its version and records",
       [](const SampleInstallation& s, const std::string&) { s.Run(); },
       "done", 0,
       {R"("failed_operations":[],"settings_unreadable":null)",
        R"({"path":"{p}gen_db32.fil","format":"shape_database","readable":true,"records":6,"version":2,)",
        R"("format":"moving_load_library","readable":true,"records":3,"version":null)",
        // A file no step takes stays staged, with the run's word for it.
        R"(temp_rlists\\readme.txt","run":1,"event":"left","step":"InstallRedesignLists","reason":"not_taken"})"},
       {"done run=1 "}},
      {"the lock held over an incomplete run: its file still waits, and why",
       LockedOutOverAnIncompleteRun,
       "incomplete", 1,
       {R"(temp_databases\\gen_db32.fil","run":1,"event":"waits","step":"InstallDatabases","path":"{p}gen_db32.fil","reason":"is_folder"})"},
       {"incomplete run=1 ", "waiting=1", "the last run was stopped (locked)"}},
      {"a killed run: what it left staged, no run's reason yet",
       [](const SampleInstallation&, const std::string& p) { LeaveAKilledRun(p, 1); },
       "interrupted", 3,
       {R"(temp_databases\\gen_db32.fil","run":null,"event":""})", R"("databases":[])"},
       {"interrupted run=1 "}},
      {"the disk full: the copy failed, and the file waits with the error",
       [](const SampleInstallation& s, const std::string&) {
         FaultFileOps faults;
         faults.FailOn("WriteFile", TempFileFor("wood32.fil"), FaultFileOps::Mode::kOnce, plat::ERROR_DISK_FULL);
         s.Run();
       },
       "incomplete", 1,
       {R"(temp_databases\\wood32.fil","run":1,"event":"waits",)", R"("reason":"copy_failed","error":112,)"},
       {"incomplete run=1 ", "waiting=1 "}},
      {"a removal failed: the operation with its path and error",
       [](const SampleInstallation& s, const std::string&) {
         FaultFileOps faults;
         faults.FailOn("DeleteFileA", "temp_databases/british32.fil", FaultFileOps::Mode::kOnce,
                       plat::ERROR_WRITE_FAULT);
         s.Run();
       },
       "incomplete", 1,
       {R"("failed_operations":[{"step":"InstallDatabases","shipped":"{p}temp_databases\\british32.fil","reason":"remove_failed","error":29,"error_text":"write fault"}])"},
       {"incomplete run=1 ", "failed=1"}},
      {"the settings file unreadable: its path and error",
       [](const SampleInstallation& s, const std::string&) {
         FaultFileOps faults;
         faults.FailOn("ReadFile", "kelm2dw.ini", FaultFileOps::Mode::kOnce, plat::ERROR_READ_FAULT);
         s.Run();
       },
       "stopped", 3,
       {R"("settings_unreadable":{"path":"{p}kelm2dw.ini","error":30,"error_text":"read fault"})"},
       {"stopped ", "reason=unreadable path=\"{p}kelm2dw.ini\" error=30 error_text=\"read fault\""}},
      {"a clean run whose database was damaged since: incomplete now",
       [](const SampleInstallation& s, const std::string& p) {
         s.Run();
         WriteBytes(p + "gen_db32.fil", std::string("\x05\0\0\0short", 9));
       },
       "incomplete", 1,
       {R"({"path":"{p}gen_db32.fil","format":"shape_database","readable":false,"records":null,"version":null,"reason":"malformed",)"},
       {"incomplete run=1 ", "ended done, but a database does not read now"}},
  };
  const std::string host = HostName();
  ASSERT_FALSE(host.empty());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const SampleInstallation sample(SampleScenario::kFirstInstall);
    const std::string& p = sample.programDir();
    row.make(sample, p);
    if (HasFatalFailure()) return;
    const ToolSaid json = RunTool(p, {"status", "--json"});
    EXPECT_EQ(json.code, row.code) << json.text();
    ASSERT_EQ(json.lines.size(), 1u) << json.text();
    const std::string& o = json.lines[0];
    EXPECT_TRUE(Has(o, R"("state":")" + std::string(row.state) + R"(","exit":)" + std::to_string(row.code))) << o;
    EXPECT_TRUE(Has(o, R"("host":")" + host + R"(","programs":{"kelmdbconv":")")) << o;
    for (const std::string& piece : row.json) EXPECT_TRUE(Has(o, WithFolder(piece, p))) << piece << "\n" << o;
    const ToolSaid plain = RunTool(p, {"status"});
    EXPECT_EQ(plain.code, row.code);
    ASSERT_EQ(plain.lines.size(), 1u) << plain.text();
    EXPECT_TRUE(Has(plain.lines[0], " host=" + host + " ")) << plain.lines[0];
    for (const std::string& piece : row.plain)
      EXPECT_TRUE(Has(plain.lines[0], WithFolder(piece, p))) << piece << "\n" << plain.lines[0];
  }
}

}  // namespace
