// kelmdbrestore under a 2 GiB cap on its address space, as a 32-bit
// process has: a run's journal, its folder's copy of its log block and the
// program folder's log, each grown by a gigabyte (sparse files: no disk),
// are reported as damaged, never a crash. The program runs in a process of
// its own, built without the sanitizers, which reserve more address space
// than any cap.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "journal/run_store.h"
#include "record/log_file.h"
#include "tests/support/sample_installation.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

struct Capped {
  int status = -1;
  std::string output;
};

// Runs the program with `args` in a child process whose address space is
// capped at `cap` bytes.
Capped RunCapped(const std::vector<std::string>& args, std::uint64_t cap, const std::string& outputPath) {
  std::vector<char*> argv;
  const std::string program = KELM_UNSANITIZED_RESTORE_TOOL;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  Capped capped;
  const pid_t child = fork();
  if (child == 0) {
    const rlimit limit{cap, cap};
    const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (setrlimit(RLIMIT_AS, &limit) != 0 || out < 0 || dup2(out, 1) < 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (child < 0 || waitpid(child, &capped.status, 0) != child) return capped;
  capped.output = ReadBytes(outputPath);
  return capped;
}

TEST(AddressCap, FilesGrownByAGigabyteAreReportedNotACrash) {
  const SampleInstallation sample(SampleScenario::kOldUserCopy);
  const std::string& p = sample.programDir();
  sample.Run();
  const std::vector<std::string> runs = ListRunFolders(RunsDir(p));
  ASSERT_EQ(runs.size(), 1u);
  const std::string runDir = RunsDir(p) + runs[0] + "/";
  for (const std::string& file : {runDir + kJournalName, runDir + kRunLogCopyName, p + kRunLogName})
    GrowFile(file, ReadBytes(file).size() + kGiB);

  struct Case {
    std::vector<std::string> args;
    int code;
    const char* piece;
  };
  const Case cases[] = {
      {{"status"}, 3, "kelmdbconv.log is damaged"},
      {{"list"}, 0, "its journal is damaged"},
      {{"show"}, 0, "its journal is damaged"},
      {{"show", "--json"}, 0, "its journal is damaged"},
      {{"restore", "--dry-run"}, 3, "the run's journal is damaged"},
      {{"get", "1", p + "gen_db32.fil"}, 3, "the journal of run 1 is damaged"},
  };
  TempDir scratch;
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--dir", p});
    SCOPED_TRACE(args.front());
    const Capped capped = RunCapped(args, 2 * kGiB, scratch / "output.txt");
    ASSERT_TRUE(WIFEXITED(capped.status)) << "stopped by signal " << WTERMSIG(capped.status) << "\n"
                                          << capped.output;
    EXPECT_EQ(WEXITSTATUS(capped.status), c.code) << capped.output;
    EXPECT_NE(capped.output.find(c.piece), std::string::npos) << capped.output;
  }
}

}  // namespace
