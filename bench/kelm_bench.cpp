// Benchmarks of the utility's costly operations on generated inputs of
// several sizes, warm cache, in a scratch folder below $TMPDIR.
//
//   kelm_bench [benchmark flags] [--kelm_big]
//
// --kelm_big adds the 1 GB comparison. Each merge runs on fresh copies of
// its inputs, made (and synced to disk) outside the timed part; the time
// measured is the operation's alone, crash-safe writes (fsync, rename)
// included. Bytes per second counts the bytes of the input files the
// operation reads: both files for a comparison, the staged and the user's
// file for a merge.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "convert/entry.h"
#include "bench/bench_inputs.h"
#include "databases/legacy_migration.h"
#include "databases/moving_load_merge.h"
#include "databases/response_spectra_merge.h"
#include "databases/shape_merge.h"
#include "fileio/compare.h"
#include "journal/own_files.h"
#include "install/guarded_install.h"
#include "settings/program_settings.h"
#include "settings/install_context.h"
#include "tests/support/test_run.h"
#include "fileio/path_rules.h"
#include "tests/support/step_doors.h"

namespace {

namespace fs = std::filesystem;

std::string g_scratch;  // ends in '/'

constexpr std::int64_t kMB = 1 << 20;

// Generates an input once per run of the program: `make` writes `path`.
template <typename Make>
const std::string& Input(const std::string& name, Make make) {
  static std::map<std::string, std::string> made;
  auto it = made.find(name);
  if (it == made.end()) {
    const std::string path = g_scratch + "inputs/" + name;
    bench::MakeFolders(g_scratch + "inputs");
    make(path);
    it = made.emplace(name, path).first;
  }
  return it->second;
}

// Times `operation` alone; `prepare` runs first, untimed, followed by a
// sync so that no write-back of the preparation falls into the timed part.
template <typename Prepare, typename Operation>
void TimeEach(benchmark::State& state, Prepare prepare, Operation operation) {
  for (auto _ : state) {
    prepare();
    sync();
    const auto start = std::chrono::steady_clock::now();
    operation();
    const auto stop = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
  }
}

// A program folder with an empty staging folder and a user's folder, fresh
// for each benchmark.
struct Layout {
  std::string prog, staging, user;
  InstallContext context;  // the context handed to the step, with the program folder set
  explicit Layout(const std::string& name) {
    const std::string root = g_scratch + "work-" + name + "/";
    bench::RemoveAll(root);
    prog = root + "prog/";
    staging = prog + "temp_databases/";
    user = root + "user/";
    bench::MakeFolders(staging);
    bench::MakeFolders(user);
    context.programDir = prog;
  }
};

// ---- FilesIdentical ----

void BM_FilesIdentical(benchmark::State& state, bool lateDifference) {
  const auto size = static_cast<std::uint64_t>(state.range(0));
  const std::string tag = std::to_string(size);
  const std::string& a = Input("random-" + tag, [&](const std::string& p) { bench::WriteRandomFile(p, size, 1); });
  const std::string& b = lateDifference
      ? Input("late-" + tag, [&](const std::string& p) { bench::CopyFileChangingLast(a, p, true); })
      : Input("copy-" + tag, [&](const std::string& p) { bench::CopyFileChangingLast(a, p, false); });
  const Comparison expected = lateDifference ? Comparison::kDifferent : Comparison::kIdentical;
  for (auto _ : state) {
    const Comparison result = FilesIdentical(a, b);
    if (result != expected) state.SkipWithError("wrong comparison result");
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * static_cast<std::int64_t>(size));
}

void ComparisonSizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t size : {1 * kMB, 16 * kMB, 256 * kMB}) b->Arg(size);
}

// ---- merges ----

void SetMergeBytes(benchmark::State& state, const std::string& staged, const std::string& user) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bench::FileSize(staged) + bench::FileSize(user)));
}

void BM_MergeShapeDatabase(benchmark::State& state) {
  const auto userRecords = static_cast<std::int32_t>(state.range(0));
  const std::string& shipped = Input("shapes-shipped", [](const std::string& p) {
    bench::WriteShippedShapes(p, bench::kShippedShapeRecords);
  });
  const std::string& user = Input("shapes-user-" + std::to_string(userRecords), [&](const std::string& p) {
    bench::WriteUserShapes(p, userRecords, bench::kShippedShapeRecords, 1.5);
  });
  Layout at("shapes");
  at.context.shapeDbDir = at.user;
  TimeEach(
      state,
      [&] {
        bench::CopyFile(shipped, at.staging + "gen_db32.fil");
        bench::CopyFile(user, at.user + "gen_db32.fil");
      },
      [&] { MergeShapeDatabase(at.context, UnjournaledFiles(), StagingOf(at.context), at.staging + "gen_db32.fil", "gen_db32.fil"); });
  if (fs::exists(at.staging + "gen_db32.fil")) state.SkipWithError("the merge did not take place");
  SetMergeBytes(state, shipped, user);
}

template <StepFunction Merge, void (*WriteShipped)(const std::string&, std::int32_t),
          void (*WriteUser)(const std::string&, std::int32_t, std::int32_t)>
void BM_MergeLibrary(benchmark::State& state, const char* fileName) {
  const auto records = static_cast<std::int32_t>(state.range(0));
  const std::string tag = std::string(fileName) + "-" + std::to_string(records);
  const std::string& shipped = Input("shipped-" + tag, [&](const std::string& p) { WriteShipped(p, records); });
  const std::string& user = Input("user-" + tag, [&](const std::string& p) { WriteUser(p, records, records); });
  Layout at(fileName);
  const std::string userPath = at.user + fileName;
  at.context.movingLoadLibPath = userPath;
  at.context.spectraLibPath = userPath;
  TimeEach(
      state,
      [&] {
        bench::CopyFile(shipped, at.staging + fileName);
        bench::CopyFile(user, userPath);
      },
      [&] {
        if (MergeResult(Alone(Merge, at.context)) != 1) state.SkipWithError("the merge did not take place");
      });
  SetMergeBytes(state, shipped, user);
}

void BM_MergeMovingLoadLibrary(benchmark::State& state) {
  BM_MergeLibrary<MergeMovingLoadLibrary, bench::WriteShippedMovingLoads, bench::WriteUserMovingLoads>(
      state, "ml_lib32.fil");
}

void BM_MergeSpectraLibrary(benchmark::State& state) {
  BM_MergeLibrary<MergeSpectraLibrary, bench::WriteShippedSpectra, bench::WriteUserSpectra>(state, "rspect32.fil");
}

void BM_LegacyMigration(benchmark::State& state) {
  const auto legacyRecords = static_cast<std::int32_t>(state.range(0));
  const std::string& target = Input("shapes-shipped", [](const std::string& p) {
    bench::WriteShippedShapes(p, bench::kShippedShapeRecords);
  });
  const std::string& legacy = Input("shapes-legacy-" + std::to_string(legacyRecords), [&](const std::string& p) {
    bench::WriteUserShapes(p, legacyRecords, bench::kShippedShapeRecords, 0.0);
  });
  Layout at("migration");
  at.context.legacyShapeDbPath = legacy;
  const std::string targetPath = at.user + "aiscdb32.fil";
  TimeEach(
      state, [&] { bench::CopyFile(target, targetPath); },
      [&] { MigrateLegacyDatabase(UnjournaledFiles(), Staging({FolderPart(targetPath)}), at.context.legacyShapeDbPath, targetPath, targetPath, BakPath(targetPath)); });
  if (bench::FileSize(targetPath) == bench::FileSize(target)) state.SkipWithError("nothing was migrated");
  SetMergeBytes(state, target, legacy);
}

// ---- a whole run ----

void BM_WholeRun(benchmark::State& state) {
  const auto userShapeRecords = static_cast<std::int32_t>(state.range(0));
  const std::string pristine = g_scratch + "install-" + std::to_string(userShapeRecords) + "/";
  if (!fs::exists(pristine)) bench::LayOutInstallation(pristine, userShapeRecords);
  const std::string work = g_scratch + "work-install/";
  std::uint64_t inputBytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(pristine)) {
    if (entry.is_regular_file()) inputBytes += entry.file_size();
  }
  TimeEach(
      state,
      [&] {
        bench::RemoveAll(work);
        fs::copy(pristine, work, fs::copy_options::recursive);
        // The settings name the copy's own folders, so that every run meets
        // the installation as it was laid out, not the one a run before
        // changed.
        const std::string ini = work + "prog/kelm2dw.ini";
        std::string text;
        {
          std::ifstream in(ini, std::ios::binary);
          text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        for (std::size_t at = text.find(pristine); at != std::string::npos; at = text.find(pristine, at + work.size()))
          text.replace(at, pristine.size(), work);
        std::ofstream(ini, std::ios::binary | std::ios::trunc) << text;
      },
      [&] {
        RunUtility({"kelm_bench"}, work + "prog/", RunWithoutFrame);
      });
  if (fs::exists(work + "prog/temp_databases")) state.SkipWithError("the staging folder is still there");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(inputBytes));
}

// ---- kelmdbrestore over a long journal ----

// The most memory a command of kelmdbrestore takes over a run whose journal
// has `lines` lines, or as many as the journal's limit holds (`atLimit`):
// the command runs in a process of its own (kelm_op tool, beside this
// program), and its peak resident memory is counted (peak_MiB; the goal is
// under 64 MiB). A journal over its limit is damaged: it is said, and not
// read.
void BM_ToolOnJournal(benchmark::State& state, const char* command, bool atLimit) {
  const std::uint64_t lines = 1000000;
  const std::string name = atLimit ? "journal-at-limit" : "journal-" + std::to_string(lines);
  std::uint64_t written = 0;
  const std::string prog = Input(name, [&](const std::string& root) {
                             bench::LayOutLongJournal(root + "/", lines, atLimit ? kJournalLimit : UINT64_MAX,
                                                      &written);
                           }) +
                           "/prog/";
  char self[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  const std::string exe(self, length > 0 ? static_cast<std::size_t>(length) : 0);
  const std::string op = exe.substr(0, exe.rfind('/') + 1) + "kelm_op";
  std::vector<std::string> args = {op, "tool"};
  for (const char* word = command; *word;) {
    const char* blank = std::strchr(word, ' ');
    args.emplace_back(word, blank ? blank - word : std::strlen(word));
    word = blank ? blank + 1 : word + std::strlen(word);
  }
  args.insert(args.end(), {"--dir", prog});
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  long peakKb = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 127) {
      state.SkipWithError("the command did not run to its end");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    peakKb = std::max(peakKb, usage.ru_maxrss);
  }
  state.counters["peak_MiB"] = static_cast<double>(peakKb) / 1024;
  const std::string journal = prog + "kelmdbconv.runs/000001-20261217-091402/journal";
  state.counters["journal_MiB"] = static_cast<double>(bench::FileSize(journal)) / kMB;
}

void Register(bool big) {
  auto comparison = [&](const char* name, bool late) {
    auto* b = benchmark::RegisterBenchmark(name, BM_FilesIdentical, late)->Apply(ComparisonSizes);
    if (big) b->Arg(1024 * kMB);
    b->Unit(benchmark::kMillisecond);
  };
  comparison("FilesIdentical/equal", false);
  comparison("FilesIdentical/late_difference", true);

  benchmark::RegisterBenchmark("MergeShapeDatabase/user_records", BM_MergeShapeDatabase)
      ->Arg(1000)->Arg(100000)->Arg(1000000)
      ->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("MergeMovingLoadLibrary/records", BM_MergeMovingLoadLibrary)
      ->Arg(10000)->Arg(100000)
      ->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("MergeSpectraLibrary/spectra", BM_MergeSpectraLibrary)
      ->Arg(1000)->Arg(10000)
      ->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("LegacyMigration/legacy_records", BM_LegacyMigration)
      ->Arg(100000)
      ->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("WholeRun/user_shape_records", BM_WholeRun)
      ->Arg(50000)
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
  for (const char* command : {"status", "list", "show", "show --json", "restore --dry-run"}) {
    for (const bool atLimit : {false, true}) {
      const std::string name = std::string("ToolOnJournal/") + command + (atLimit ? "/at_limit" : "/lines:1000000");
      benchmark::RegisterBenchmark(name.c_str(), BM_ToolOnJournal, command, atLimit)
          ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool big = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--kelm_big") == 0) big = true;
    else argv[kept++] = argv[i];
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  g_scratch = bench::MakeScratchFolder("kelm_bench");
  Register(big);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench::RemoveAll(g_scratch);
  return 0;
}
