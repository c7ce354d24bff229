// kelmdbrestore list, show and restore --dry-run over real runs of the
// utility: two runs, the newer one restored; what each change did and
// whether it can be put back; a dry run that changes nothing and says what
// the restore then does.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdio>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "restoretool/restore_tool.h"
#include "restoretool/run_status.h"
#include "fileio/content_hash.h"
#include "journal/own_files.h"
#include "journal/run_store.h"
#include "record/log_file.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/json_check.h"
#include "tests/support/sample_installation.h"
#include "tests/support/shape_fixture.h"
#include "tests/support/status_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// The line that starts with `head` and holds `piece`, or "".
std::string LineWith(const ToolSaid& said, const std::string& head, const std::string& piece) {
  for (const std::string& line : said.lines)
    if (line.rfind(head, 0) == 0 && Has(line, piece)) return line;
  return "";
}

// Two runs over the sample: the first merges the user's databases and
// libraries; the second fills an emptied setting (its one change) while the
// shipped gen_db32.fil waits (a folder has the user's file's name); then
// the second is restored.
class TwoRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string shipped = ReadBytes(p_ + "temp_databases/gen_db32.fil");
    sample_.Run();
    MakeDirectory(p_ + "temp_databases");
    WriteBytes(p_ + "temp_databases/gen_db32.fil", shipped);
    RemoveTree(p_ + "gen_db32.fil");
    MakeDirectory(p_ + "gen_db32.fil");
    WriteBytes(p_ + "kelm2dw.ini", "[KELM-2D]\r\nWOODPATH=\r\n");
    sample_.Run();
    ASSERT_EQ(RunTool(p_, {"restore"}).code, 0);
  }
  const SampleInstallation sample_{SampleScenario::kFirstInstall};
  const std::string p_ = sample_.programDir();
};

TEST(HistoryCommands, NoRunsAndBadUsage) {
  const SampleInstallation sample(SampleScenario::kFirstInstall);
  const std::string& p = sample.programDir();
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  const Case cases[] = {
      {{"list"}, 2},           {{"list", "--json"}, 2},       {{"show"}, 2},
      {{"show", "1"}, 2},      {{"status"}, 2},               {{"restore", "--dry-run"}, 2},
      {{"status", "1"}, 64},   {{"status", "--dry-run"}, 64}, {{"list", "1"}, 64},
      {{"show", "1", "2"}, 64}, {{"restore", "--json"}, 64},  {{"show", "--jsn"}, 64},
      {{"status", "--help"}, 0},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    const ToolSaid said = RunTool(p, c.args);
    EXPECT_EQ(said.code, c.code) << joined << "\n" << said.text();
    EXPECT_FALSE(said.lines.empty()) << joined;
  }
  const ToolSaid empty = RunTool(p, {"list", "--json"});
  EXPECT_TRUE(Has(empty.text(), "\"runs\":[]")) << empty.text();
  // Asked for JSON, a command that finds nothing still answers in JSON.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"status", "--json"}, {"list", "--json"}, {"show", "--json"}, {"show", "7", "--json"}}) {
    const ToolSaid said = RunTool(p, args);
    EXPECT_EQ(said.code, 2) << args[0];
    ASSERT_EQ(said.lines.size(), 1u) << args[0];
    EXPECT_EQ(JsonProblems(said.lines[0]), "") << said.lines[0];
    const std::string schema = args[0] == "list" ? "2" : "3";
    EXPECT_TRUE(Has(said.lines[0], "\"schema\":" + schema + ",\"command\":\"" + args[0] + "\"")) << said.lines[0];
  }
  const std::string usage = RunTool(p, {"--help"}).text();
  for (const char* command : {"status [--json]", "list [--json]", "show [RUN] [--json]", "restore [RUN] [--dry-run]"})
    EXPECT_TRUE(Has(usage, command)) << command << "\n" << usage;
}

// The usage names every state of status with the exit code the command
// gives it, each once.
TEST(HistoryCommands, TheUsageGivesEachStatusTheCodeOfTheCommand) {
  std::string summary;
  for (const ToolCommand& c : ToolCommands())
    if (std::string(c.name) == "status") summary = c.summary;
  const std::string lead = "the last run's result: ";
  ASSERT_EQ(summary.rfind(lead, 0), 0u) << summary;
  std::map<std::string, int> codeOf;
  const std::regex group("(\\d+) ([a-z_]+(?:(?:, | or )[a-z_]+)*)(?:, |$)");
  const std::regex word("[a-z_]+");
  const std::string listed = summary.substr(lead.size());
  for (auto g = std::sregex_iterator(listed.begin(), listed.end(), group); g != std::sregex_iterator(); ++g) {
    const std::string words = (*g)[2];
    for (auto w = std::sregex_iterator(words.begin(), words.end(), word); w != std::sregex_iterator(); ++w) {
      if (w->str() == "or") continue;
      EXPECT_TRUE(codeOf.emplace(w->str(), std::stoi((*g)[1])).second) << w->str() << " twice: " << summary;
    }
  }
  const RunState states[] = {RunState::kNone,     RunState::kDone,     RunState::kIncomplete,
                             RunState::kInterrupted, RunState::kRunning, RunState::kStopped,
                             RunState::kRestored, RunState::kPartlyRestored, RunState::kRestoreStopped};
  EXPECT_EQ(codeOf.size(), std::size(states)) << summary;
  for (RunState state : states) {
    const auto found = codeOf.find(RunStateWord(state));
    ASSERT_NE(found, codeOf.end()) << RunStateWord(state) << " missing: " << summary;
    EXPECT_EQ(found->second, RunStateExitCode(state)) << RunStateWord(state);
  }
}

// A --dir the platform could not give exactly (a character outside the
// system's code page) would name another folder: bad usage, whatever the
// command, and nothing is read.
TEST(HistoryCommands, AFolderNamedOutsideTheCodePageIsRefused) {
  const SampleInstallation sample(SampleScenario::kFirstInstall);
  const std::string& p = sample.programDir();
  sample.Run();
  for (const char* command : {"status", "list", "show", "restore"}) {
    std::vector<std::string> said;
    const auto out = [&](const std::string& line) { said.push_back(line); };
    const std::vector<std::string> args = {"kelmdbrestore", command, "--dir", p};
    EXPECT_EQ(RunRestoreTool(args, "", out, {false, false, false, true}), 64) << command;
    ASSERT_FALSE(said.empty());
    EXPECT_TRUE(Has(said.front(), "code page")) << said.front();
    said.clear();
    EXPECT_NE(RunRestoreTool({"kelmdbrestore", "status", "--dir", p}, "", out, {false, false, false, false}), 64);
  }
  EXPECT_EQ(RunTool(p, {"status"}).code, 0) << "nothing was restored";
}

TEST_F(TwoRuns, ListGivesTheRunsNewestFirst) {
  const ToolSaid list = RunTool(p_, {"list"});
  EXPECT_EQ(list.code, 0);
  ASSERT_EQ(list.lines.size(), 2u) << list.text();
  EXPECT_EQ(list.lines[0].rfind("run run=2 ", 0), 0u) << list.lines[0];
  EXPECT_TRUE(Has(list.lines[0], "args=\"0 0\" state=restored result=incomplete changes=2 rewritten=1 created=1 folder="))
      << list.lines[0];
  EXPECT_EQ(list.lines[1].rfind("run run=1 ", 0), 0u) << list.lines[1];
  EXPECT_TRUE(Has(list.lines[1], "state=finished result=done")) << list.lines[1];
  EXPECT_TRUE(Has(list.lines[1], " merged=3 ")) << list.lines[1];

  const ToolSaid json = RunTool(p_, {"list", "--json"});
  EXPECT_EQ(json.code, 0);
  ASSERT_EQ(json.lines.size(), 1u);
  EXPECT_EQ(JsonProblems(json.lines[0]), "") << json.lines[0];
  const std::string& j = json.lines[0];
  EXPECT_EQ(j.rfind("{\"schema\":2,\"command\":\"list\",", 0), 0u) << j;
  EXPECT_LT(j.find("\"run\":2,"), j.find("\"run\":1,"));
  EXPECT_TRUE(Has(j, "\"state\":\"restored\",\"result\":\"incomplete\",\"changes\":2,\"counts\":{\"replaced\":0,"))
      << j;
}

TEST_F(TwoRuns, ShowSaysWhatEachChangeDidAndWhetherItCanBePutBack) {
  // The newest run: restored; its waiting file listed with its cause.
  const ToolSaid newest = RunTool(p_, {"show"});
  EXPECT_EQ(newest.code, 0);
  EXPECT_EQ(newest.lines.at(0).rfind("run run=2 ", 0), 0u) << newest.text();
  EXPECT_TRUE(Has(newest.lines[0], "state=restored result=incomplete")) << newest.lines[0];
  EXPECT_NE(LineWith(newest, "rewritten path=", "kelm2dw.ini"), "") << newest.text();
  EXPECT_TRUE(Has(LineWith(newest, "rewritten path=", "kelm2dw.ini"), " now=restored")) << newest.text();
  const std::string waits = LineWith(newest, "waits ", "gen_db32.fil");
  EXPECT_TRUE(Has(waits, "reason=is_folder")) << newest.text();
  EXPECT_TRUE(Has(waits, "shipped=")) << waits;

  // The first run: the merge with the records it carried over; the file
  // since made a folder is changed since; the others can be put back.
  ToolSaid first = RunTool(p_, {"show", "1"});
  EXPECT_EQ(first.code, 0);
  EXPECT_TRUE(Has(first.lines.at(0), "state=finished result=done")) << first.text();
  const std::string gen = LineWith(first, "merged path=", "gen_db32.fil");
  EXPECT_TRUE(Has(gen, "carried=2 superseded=1 differing=1 carried_names=\"MYBEAM1, MYBEAM2\" superseded_names=w10x12 "
                       "differing_names=w10x12"))
      << first.text();
  // Changed since: the restore leaves it, and show says how to get it as it
  // was before the run.
  EXPECT_TRUE(Has(gen, " now=changed_since get=\"kelmdbrestore get 1 ")) << gen;
  const std::string lib = LineWith(first, "merged path=", "ml_lib32.fil");
  EXPECT_TRUE(Has(lib, " now=unchanged_since")) << first.text();
  // A change a restore would put back offers the command too.
  EXPECT_TRUE(Has(lib, " now=unchanged_since get=\"kelmdbrestore get 1 ")) << lib;
  std::smatch copy;
  ASSERT_TRUE(std::regex_search(lib, copy, std::regex("copy=\"([^\"]+)\""))) << lib;
  EXPECT_NE(ReadBytes(copy[1]), "") << "the pre-run copy it names is there";
  const std::string installed = LineWith(first, "installed path=", "british32.fil");
  EXPECT_TRUE(Has(installed, " now=unchanged_since")) << first.text();
  EXPECT_FALSE(Has(installed, "copy=")) << "a file the run installed has no pre-run copy: " << installed;
  EXPECT_FALSE(Has(installed, " get=")) << "nothing to get: " << installed;
  // The first install took the legacy database's records: show gives that
  // merge too.
  EXPECT_TRUE(Has(LineWith(first, "installed path=", "aiscdb32.fil"), "kelmdb32.fil\" shipped_records=3 carried=1 "))
      << first.text();
  EXPECT_TRUE(Has(LineWith(first, "installed path=", "aiscdb32.fil"), "carried_names=OLDUSER1")) << first.text();
  EXPECT_EQ(LineWith(first, "waits ", ""), "") << "nothing of run 1 waits";

  RemoveTree(copy[1]);
  first = RunTool(p_, {"show", "000001"});
  EXPECT_TRUE(Has(LineWith(first, "merged path=", "ml_lib32.fil"), " now=copy_missing")) << first.text();

  const ToolSaid json = RunTool(p_, {"show", "1", "--json"});
  EXPECT_EQ(json.code, 0);
  ASSERT_EQ(json.lines.size(), 1u);
  EXPECT_EQ(JsonProblems(json.lines[0]), "") << json.lines[0];
  EXPECT_TRUE(Has(json.lines[0], "\"now\":\"copy_missing\",\"error_text\":\"\",\"get\":null,\"merge\":{\"from\":"))
      << json.lines[0];
  EXPECT_TRUE(Has(json.lines[0], "\"now\":\"changed_since\",\"error_text\":\"\",\"get\":\"kelmdbrestore get 1 "))
      << json.lines[0];
  EXPECT_TRUE(Has(json.lines[0], "\"carried\":2,\"superseded\":1,\"differing\":1,\"dropped\":0,\"carried_names\":"
                                 "[\"MYBEAM1\",\"MYBEAM2\"],\"superseded_names\":[\"w10x12\"],\"differing_names\":"
                                 "[\"w10x12\"],\"dropped_names\":[],\"names_complete\":true}"))
      << json.lines[0];
  const ToolSaid json2 = RunTool(p_, {"show", "--json"});
  EXPECT_EQ(JsonProblems(json2.lines.at(0)), "");
  EXPECT_TRUE(Has(json2.lines[0], "\"waiting\":[{\"step\":")) << json2.lines[0];
  EXPECT_TRUE(Has(json2.lines[0], "\"reason\":\"is_folder\"")) << json2.lines[0];

  EXPECT_EQ(RunTool(p_, {"show", "9"}).code, 2);
}

// A record's lines before its end line, sealed with the end line that
// counts and checks them, as a run writes it.
std::string Sealed(const std::string& body, const std::string& stamp) {
  std::size_t lines = 0;
  for (char c : body) lines += c == '\n';
  char check[17];
  std::snprintf(check, sizeof check, "%016llx", static_cast<unsigned long long>(CheckBytes(body.data(), body.size())));
  return body + stamp + " end lines=" + std::to_string(lines) + " check=" + check + "\r\n";
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The run folder's record gives show --json the name of every record a
// merge replaced, where the log's line names twenty. A record that is missing, damaged, cut
// short, forged for another run, with fewer names than it counts, with a
// fate no run gives or a count of waiting files its fates do not give, or a
// link, is not believed: show gives the log's twenty.
TEST(HistoryCommands, ShowTakesEveryNameFromTheRunsRecordElseFromTheLog) {
  const SampleInstallation sample(SampleScenario::kFirstInstall);
  const std::string& p = sample.programDir();
  // Twenty-five of the user's records, each with a name the shipped file
  // has and other values: all superseded.
  ShapeRows user, shipped;
  std::string every, twenty;
  for (int i = 1; i <= 25; ++i) {
    user.push_back({"MY" + std::to_string(i), 100 + i, 1.0});
    shipped.push_back({"MY" + std::to_string(i), 200 + i, 2.0});
    (every += every.empty() ? "" : ",") += "\"MY" + std::to_string(i) + "\"";
    if (i == 20) twenty = every;
  }
  WriteBytes(p + "gen_db32.fil", ShapeFile(user));
  WriteBytes(p + "temp_databases/gen_db32.fil", ShapeFile(shipped));
  sample.Run();
  const std::vector<std::string> runs = ListRunFolders(RunsDir(p));
  ASSERT_EQ(runs.size(), 1u);
  const std::string record = p + kRunFoldersName + "/" + runs[0] + "/record";
  const std::string good = ReadBytes(record);
  ASSERT_NE(good, "");
  const std::string stamp = good.substr(0, 19);
  const std::string body = good.substr(0, good.rfind(stamp + " end "));
  const std::string elsewhere = p + "record elsewhere";
  WriteBytes(elsewhere, good);

  const struct {
    const char* what;
    std::string bytes;  // "" removes it
    bool link;
    bool believed;
  } cases[] = {
      {"as the run wrote it", good, false, true},
      {"missing", "", false, false},
      {"a byte changed", Replaced(good, "name=MY7", "name=MX7"), false, false},
      {"cut short", good.substr(0, good.size() - 3), false, false},
      {"a line after its end", good + stamp + " carried name=MORE\r\n", false, false},
      {"forged for another run", Sealed(Replaced(body, " run=1", " run=2"), stamp), false, false},
      {"forged with a name fewer than counted", Sealed(Replaced(body, stamp + " superseded name=MY25\r\n", ""), stamp),
       false, false},
      {"forged with a fate no run gives", Sealed(Replaced(body, "fate=installed", "fate=lost"), stamp), false, false},
      {"forged with a file waiting that no fate says waits",
       Sealed(Replaced(body, "result=done waiting=0", "result=incomplete waiting=1"), stamp), false, false},
#ifndef _WIN32
      {"a link to a good record", "", true, false},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveTree(record);
    if (!c.bytes.empty()) WriteBytes(record, c.bytes);
#ifndef _WIN32
    if (c.link) {
      ASSERT_EQ(symlink(elsewhere.c_str(), record.c_str()), 0);
    }
#endif
    const ToolSaid json = RunTool(p, {"show", "--json"});
    EXPECT_EQ(json.code, 0);
    ASSERT_EQ(json.lines.size(), 1u);
    EXPECT_EQ(JsonProblems(json.lines[0]), "") << json.lines[0];
    const std::string names = "\"superseded_names\":[" + (c.believed ? every : twenty) + "],";
    EXPECT_TRUE(Has(json.lines[0], names)) << json.lines[0];
    EXPECT_TRUE(Has(json.lines[0], c.believed ? "\"names_complete\":true" : "\"names_complete\":false"))
        << json.lines[0];
    // The plain line lists twenty, as the log does, either way.
    EXPECT_TRUE(Has(LineWith(RunTool(p, {"show"}), "merged path=", "gen_db32.fil"), "MY20 and 5 more"));
  }
}

// A change with nothing to put back says so: a file the run installed that
// the user has since deleted, and an entry the run wrote for a change it
// then could not make (as a run stopped between the two leaves it).
TEST(HistoryCommands, ShowSaysAsBeforeWhereThereIsNothingToPutBack) {
  const SampleInstallation sample(SampleScenario::kFirstInstall);
  const std::string& p = sample.programDir();
  {
    FaultFileOps faults;
    faults.FailOn("MoveFileExA", TempFileFor("british32.fil"), FaultFileOps::Mode::kFromThenOn);
    sample.Run();
  }
  ASSERT_FALSE(PathExists(p + "british32.fil")) << ReadBytes(p + "kelmdbconv.log");
  RemoveTree(p + "wood/wood32.fil");  // installed by the run, deleted by the user since
  ASSERT_FALSE(PathExists(p + "wood/wood32.fil"));
  const ToolSaid said = RunTool(p, {"show"});
  EXPECT_EQ(said.code, 0) << said.text();
  EXPECT_TRUE(Has(LineWith(said, "installed path=", "wood32.fil"), " now=as_before")) << said.text();
  const std::string notMade = LineWith(said, "installed path=", "british32.fil");
  EXPECT_TRUE(Has(notMade, " now=as_before")) << said.text();
}

// What the dry run prints, with the end line's dry-run mark and the real
// restore's time taken both left out.
std::vector<std::string> Comparable(std::vector<std::string> lines) {
  for (std::string& line : lines) line = std::regex_replace(line, std::regex(" (dry_run=yes|took_ms=[0-9]+)"), "");
  return lines;
}

// A journal grown past its limit is damaged as a whole: every command says
// so, none reads it, and nothing is changed.
TEST(HistoryCommands, AJournalPastItsLimitIsReportedDamagedAndNotRead) {
  struct Said {
    std::vector<std::string> args;
    int code;
    const char* piece;
  };
  struct Case {
    const char* what;
    const char* file;
    std::uint64_t limit;
    std::vector<Said> said;
  };
  const Case cases[] = {
      {"the run's journal",
       kJournalName,
       kJournalLimit,
       {{{"list"}, 0, "journal=\"its journal is damaged: it is larger than"},
        {{"list", "--json"}, 0, "\"journal_problem\":\"its journal is damaged: it is larger than"},
        {{"show"}, 0, "journal problem=\"its journal is damaged: it is larger than"},
        {{"show", "--json"}, 0, "\"changes\":[]"},
        {{"status"}, 0, "done run=1 "},
        {{"get", "1", "gen_db32.fil"}, 3, "not written: the journal of run 1 is damaged"},
        {{"restore", "--dry-run"}, 3, "nothing was changed: the journal cannot be believed"},
        {{"restore"}, 3, "the run's journal is damaged: it is larger than"}}},
      {"the restore's journal",
       kRestoreJournalName,
       kRestoreJournalLimit,
       {{{"list"}, 0, "state=restore_unknown"},
        {{"status"}, 3, "its restore journal is damaged: it is larger than"},
        {{"restore"}, 3, "its restore journal is damaged: it is larger than"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SampleInstallation sample(SampleScenario::kOldUserCopy);
    const std::string& p = sample.programDir();
    sample.Run();
    const std::vector<std::string> runs = ListRunFolders(RunsDir(p));
    ASSERT_EQ(runs.size(), 1u);
    const std::string file = RunsDir(p) + runs[0] + "/" + c.file;
    WriteBytes(file, ReadBytes(file));
    GrowFile(file, c.limit + 1);
    // The log takes the restore's blocks; nothing else changes.
    const auto withoutLog = [&] {
      auto states = FolderStates(p);
      states.erase(kRunLogName);
      return states;
    };
    const auto before = withoutLog();
    for (const Said& said : c.said) {
      SCOPED_TRACE(said.args.front());
      std::vector<std::string> args = said.args;
      if (args.front() == "get") args[2] = p + args[2];
      const ToolSaid out = RunTool(p, args);
      EXPECT_EQ(out.code, said.code) << out.text();
      EXPECT_TRUE(Has(out.text(), said.piece)) << out.text();
    }
    EXPECT_EQ(StateDifferences(before, withoutLog()), "");
  }
}

TEST(DryRun, ChangesNothingAndSaysWhatTheRestoreDoes) {
  const SampleInstallation sample(SampleScenario::kFirstInstall);
  const std::string& p = sample.programDir();
  sample.Run();
  WriteBytes(p + "libs/ml_lib32.fil", "the user's own since");  // left: changed since
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "a run to restore" : "nothing left to restore");
    const auto before = FolderStates(p);
    const ToolSaid dry = RunTool(p, {"restore", "--dry-run"});
    EXPECT_EQ(StateDifferences(before, FolderStates(p)), "") << "the dry run changed something";
    const ToolSaid real = RunTool(p, {"restore"});
    EXPECT_EQ(dry.code, real.code);
    EXPECT_EQ(Comparable(dry.lines), Comparable(real.lines));
    if (round == 0) {
      EXPECT_EQ(dry.code, 1) << dry.text();
      EXPECT_TRUE(Has(dry.lines.back(), "result=partial") && Has(dry.lines.back(), "dry_run=yes")) << dry.text();
      EXPECT_TRUE(Has(dry.text(), "reason=changed_since")) << dry.text();
    } else {
      EXPECT_EQ(dry.code, 2);
    }
  }
}

}  // namespace
