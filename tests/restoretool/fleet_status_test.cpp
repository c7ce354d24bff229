// The fleet example (scripts/fleet_status.py) over status --json output the
// tool wrote for machines in different states, each file named as if
// collected from another machine: one table, worst first, with each file
// that waits and why. On Linux only: the script runs with python3.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "fileio/host_name.h"
#include "journal/run_store.h"
#include "platform/fileapi.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/paths.h"
#include "tests/support/sample_installation.h"
#include "tests/support/status_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// status --json over a sample made by `make`, as machine `machine` gives it.
template <typename Make>
void Collect(const TempDir& fleet, const std::string& machine, Make make) {
  const SampleInstallation sample(SampleScenario::kFirstInstall);
  make(sample, sample.programDir());
  const ToolSaid said = RunTool(sample.programDir(), {"status", "--json"});
  ASSERT_EQ(said.lines.size(), 1u) << said.text();
  const std::string host = "\"host\":\"" + HostName() + "\"";
  std::string json = said.lines[0];
  const std::size_t at = json.find(host);
  ASSERT_NE(at, std::string::npos) << json;
  json.replace(at, host.size(), "\"host\":\"" + machine + "\"");
  WriteBytes(fleet / (machine + ".json"), json + "\n");
}

TEST(FleetStatus, OneTableOfManyMachinesWorstFirst) {
#ifdef _WIN32
  GTEST_SKIP() << "the script runs with python3 on Linux";
#else
  TempDir fleet;
  Collect(fleet, "WS-01", [](const SampleInstallation& s, const std::string&) { s.Run(); });
  Collect(fleet, "WS-02", [](const SampleInstallation& s, const std::string& p) {
    RemoveTree(p + "gen_db32.fil");
    MakeDirectory(p + "gen_db32.fil");
    s.Run();
  });
  Collect(fleet, "WS-03", [](const SampleInstallation& s, const std::string&) {
    FaultFileOps faults;
    faults.FailOn("ReadFile", "kelm2dw.ini", FaultFileOps::Mode::kOnce, plat::ERROR_READ_FAULT);
    s.Run();
  });
  Collect(fleet, "WS-04", [](const SampleInstallation& s, const std::string& p) {
    RemoveTree(p + "gen_db32.fil");
    MakeDirectory(p + "gen_db32.fil");
    s.Run();
    RunLock other;
    ASSERT_TRUE(other.Acquire(RunsDir(p), nullptr));
    FaultFileOps noWaiting;
    s.Run();
  });
  if (HasFatalFailure()) return;
  WriteBytes(fleet / "broken.json", "{\"command\":");

  const std::string table = fleet / "table.txt";
  const std::string call = "python3 '" + SourceTreePath("scripts/fleet_status.py") + "' '" +
                           fleet.path() + "' >'" + table + "' 2>&1";
  const int status = std::system(call.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2) << "a file that does not read is listed, and the exit says so";
  // The parser's words for the broken file are Python's own.
  const std::string said = std::regex_replace(ReadBytes(table), std::regex("broken.json  unreadable  -     .*"),
                                              "broken.json  unreadable  -     (why)");
  EXPECT_EQ(said,
            "MACHINE      STATE       EXIT  WAITING (REASON)\n"
            "broken.json  unreadable  -     (why)\n"
            "WS-03        stopped     3     kelm2dw.ini (unreadable: read fault)\n"
            "WS-02        incomplete  1     gen_db32.fil (is_folder)\n"
            "WS-04        incomplete  1     gen_db32.fil (is_folder)\n"
            "WS-01        done        0     -\n");
#endif
}

}  // namespace
