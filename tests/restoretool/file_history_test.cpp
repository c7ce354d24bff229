// kelmdbrestore history over real runs of the sample: each version it names
// is held against the bytes the file had, and each command it gives hands
// those bytes back.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "fileio/content_hash.h"
#include "fileio/file_ops.h"
#include "fileio/full_path.h"
#include "platform/fileapi.h"
#include "tests/support/sample_installation.h"
#include "tests/support/status_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// A version line's fields that are one word each.
struct Shown {
  std::map<std::string, std::string> fields;
  std::string line;
  std::string operator[](const std::string& key) const {
    const auto found = fields.find(key);
    return found == fields.end() ? "" : found->second;
  }
};

std::vector<Shown> Versions(const ToolSaid& said) {
  std::vector<Shown> versions;
  const std::regex field(R"( (source|run|state|size|hash|same_as_run)=([^ "]+))");
  for (std::size_t i = 1; i < said.lines.size(); ++i) {
    Shown v;
    v.line = said.lines[i];
    EXPECT_EQ(v.line.rfind("version ", 0), 0u) << v.line;
    for (auto it = std::sregex_iterator(v.line.begin(), v.line.end(), field); it != std::sregex_iterator(); ++it)
      v.fields[(*it)[1]] = (*it)[2];
    versions.push_back(v);
  }
  return versions;
}

std::string HashOf(const std::string& bytes) { return HashText(HashBytes(bytes)); }

TEST(FileHistory, AMergedFileNowItsPreRunCopyAndItsBackupEachWithItsCommand) {
  const SampleInstallation sample(SampleScenario::kFirstInstall);
  const std::string p = sample.programDir();
  const std::string path = FullPath(p + "gen_db32.fil");
  const std::string before = ReadBytes(path);
  sample.Run();
  const std::string after = ReadBytes(path);
  ASSERT_NE(before, after);

  const ToolSaid said = RunTool(p, {"history", path});
  ASSERT_EQ(said.code, 0) << said.text();
  const std::vector<Shown> v = Versions(said);
  ASSERT_EQ(v.size(), 3u) << said.text();
  EXPECT_NE(said.lines[0].find("versions=3"), std::string::npos) << said.lines[0];
  // Newest first: the file now, the run's copy from before it, the backup.
  EXPECT_EQ(v[0]["source"], "now");
  EXPECT_EQ(v[0]["hash"], HashOf(after));
  EXPECT_EQ(v[0]["size"], std::to_string(after.size()));
  EXPECT_EQ(v[0].line.find(" get="), std::string::npos) << v[0].line;
  EXPECT_TRUE(std::regex_search(v[0].line, std::regex(R"( last_write="\d{4}-\d\d-\d\d \d\d:\d\d:\d\d")"))) << v[0].line;

  EXPECT_EQ(v[1]["source"], "pre_run_copy");
  EXPECT_EQ(v[1]["run"], "1");
  EXPECT_EQ(v[1]["state"], "kept");
  EXPECT_EQ(v[1]["hash"], HashOf(before));
  EXPECT_EQ(v[1]["size"], std::to_string(before.size()));
  EXPECT_NE(v[1].line.find(" get=\"kelmdbrestore get 1 "), std::string::npos) << v[1].line;
  // The command's run and path hand back the bytes from before the run.
  const std::string got = p + "got.fil";
  ASSERT_EQ(RunTool(p, {"get", v[1]["run"], path, "--to", got}).code, 0);
  EXPECT_EQ(ReadBytes(got), before);

  EXPECT_EQ(v[2]["source"], "backup");
  EXPECT_EQ(v[2]["same_as_run"], "1");
  EXPECT_EQ(v[2]["hash"], HashOf(ReadBytes(p + "gen_db32.BAK")));
  EXPECT_EQ(v[2]["hash"], HashOf(before));
  EXPECT_NE(v[2].line.find("gen_db32.from-backup.fil"), std::string::npos) << v[2].line;

  // The JSON form holds to its schema (RunTool checks it).
  EXPECT_EQ(RunTool(p, {"history", path, "--json"}).code, 0);
}

TEST(FileHistory, AnUntouchedFileACopyThatIsGoneAndAFileNeverThere) {
  const SampleInstallation sample(SampleScenario::kFirstInstall);
  const std::string p = sample.programDir();
  sample.Run();
  // A file the run did not change: only the file as it is.
  const std::string untouched = FullPath(p + "kelmdb32.fil");
  const ToolSaid plain = RunTool(p, {"history", untouched});
  ASSERT_EQ(plain.code, 0) << plain.text();
  const std::vector<Shown> only = Versions(plain);
  ASSERT_EQ(only.size(), 1u) << plain.text();
  EXPECT_EQ(only[0]["hash"], HashOf(ReadBytes(untouched)));
  EXPECT_NE(plain.lines[0].find("no kept run holds a copy"), std::string::npos) << plain.lines[0];

  // The run's copy of a merged file, gone: named, with no command.
  const std::string path = FullPath(p + "gen_db32.fil");
  const ToolSaid first = RunTool(p, {"history", path});
  const std::vector<Shown> v = Versions(first);
  ASSERT_GE(v.size(), 2u) << first.text();
  const std::smatch copy = [&] {
    std::smatch m;
    std::regex_search(v[1].line, m, std::regex(R"( kept_in=("[^"]*"|\S+))"));
    return m;
  }();
  ASSERT_FALSE(copy.empty()) << v[1].line;
  std::string copyPath = copy[1];
  if (copyPath.front() == '"') copyPath = copyPath.substr(1, copyPath.size() - 2);
  ASSERT_EQ(Probe(copyPath), Presence::kFile) << copyPath;
  ASSERT_TRUE(plat::DeleteFileA(copyPath.c_str()));
  const ToolSaid gone = RunTool(p, {"history", path, "--json"});
  EXPECT_EQ(gone.code, 0);
  const std::vector<Shown> after = Versions(RunTool(p, {"history", path}));
  ASSERT_GE(after.size(), 2u);
  EXPECT_EQ(after[1]["source"], "pre_run_copy");
  EXPECT_EQ(after[1]["state"], "copy_missing");
  EXPECT_EQ(after[1].line.find(" get="), std::string::npos) << after[1].line;

  // No file and nothing kept of it.
  EXPECT_EQ(RunTool(p, {"history", p + "no-such.fil"}).code, 2);
  EXPECT_EQ(RunTool(p, {"history", p + "no-such.fil", "--json"}).code, 2);
  EXPECT_EQ(RunTool(p, {"history"}).code, 64);
}

}  // namespace
