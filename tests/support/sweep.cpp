#include "tests/support/sweep.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

#ifdef KELM_SWEEP_SAMPLED_BY_DEFAULT
constexpr bool kEveryPointByDefault = false;
#else
constexpr bool kEveryPointByDefault = true;
#endif

[[noreturn]] void BadSetting(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(2);
}

}  // namespace

SweepSelection SweepSelection::FromEnvironment() {
  SweepSelection s;
  s.every = kEveryPointByDefault;
  if (const char* mode = std::getenv("KELM_SWEEP"); mode && *mode) {
    const std::string m = mode;
    if (m == "all") s.every = true;
    else if (m == "sample") s.every = false;
    else BadSetting("KELM_SWEEP must be all or sample, not '" + m + "'");
  }
  if (const char* shard = std::getenv("KELM_SWEEP_SHARD"); shard && *shard) {
    int i = -1, n = 0;
    char end = 0;
    if (std::sscanf(shard, "%d/%d%c", &i, &n, &end) != 2 || n < 1 || i < 0 || i >= n)
      BadSetting(std::string("KELM_SWEEP_SHARD must be i/n with 0 <= i < n, not '") + shard + "'");
    s.shard = i;
    s.shards = n;
  }
  return s;
}

std::string SweepSelection::Describe() const {
  std::string d = every ? "every point" : "every " + std::to_string(sampleStep) + "th point, the first and the last";
  if (shards > 1) d += ", share " + std::to_string(shard) + " of 0.." + std::to_string(shards - 1);
  return d;
}

std::vector<FaultFileOps::Call> RecordOperations(const std::function<void()>& work) {
  FaultFileOps counter;
  counter.fastDisk = true;
  work();
  return counter.calls_made();
}

void OnAFastDisk(const std::function<void()>& work) {
  FaultFileOps fast;
  fast.fastDisk = true;
  work();
}

std::vector<long> DistinctStopPoints(const std::vector<FaultFileOps::Call>& record) {
  const long count = static_cast<long>(record.size());
  std::vector<long> points;
  for (long k = 1; k <= count; ++k) {
    // A stop at k leaves what operations 1..k-1 left: the same as a stop at
    // k-1 when operation k-1 changes nothing on the disk.
    const bool first = k == 1, last = k == count;
    if (first || last || record[k - 2].changesDisk) points.push_back(k);
  }
  return points;
}

std::vector<long> SweepPoints(const std::vector<FaultFileOps::Call>& record, SweepKind kind,
                              const SweepSelection& selection) {
  std::vector<long> candidates;
  if (kind == SweepKind::kStop) {
    candidates = DistinctStopPoints(record);
  } else {
    for (long k = 1; k <= static_cast<long>(record.size()); ++k) candidates.push_back(k);
  }
  std::vector<long> chosen;
  const long n = static_cast<long>(candidates.size());
  for (long i = 0; i < n; ++i) {
    if (selection.every || i % selection.sampleStep == 0 || i == n - 1) chosen.push_back(candidates[i]);
  }
  // Shares are dealt in turn, so that each holds points from every part of
  // the work, early (cheap) and late (dear) alike.
  std::vector<long> share;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    if (static_cast<int>(i % static_cast<std::size_t>(selection.shards)) == selection.shard)
      share.push_back(chosen[i]);
  }
  return share;
}

void RunSweep(const std::string& name, SweepKind kind, const std::vector<FaultFileOps::Call>& record,
              const std::function<void(long k)>& point) {
  const SweepSelection selection = SweepSelection::FromEnvironment();
  const std::vector<long> points = SweepPoints(record, kind, selection);
  const long operations = static_cast<long>(record.size());
  const std::string what = kind == SweepKind::kStop ? "stopped" : "failing";
  long run = 0;
  for (long k : points) {
    SCOPED_TRACE(name + ": " + what + " at operation " + std::to_string(k));
    point(k);
    ++run;
    if (::testing::Test::HasFailure()) break;
  }
  std::string counts = "[ sweep    ] " + name + ": " + std::to_string(operations) + " operations";
  if (kind == SweepKind::kStop) {
    counts += ", " + std::to_string(DistinctStopPoints(record).size()) +
              " distinct disk states (each other stop leaves the disk of the one before it)";
  } else {
    counts += ", each a point of its own";
  }
  counts += "; " + std::to_string(run) + " of " + std::to_string(points.size()) + " points run here (" +
            selection.Describe() + ")\n";
  std::fputs(counts.c_str(), stdout);
  std::fflush(stdout);
}

void RefillFolder(const std::string& from, const std::string& folder) {
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) RemoveTree(entry.path().string());
  if (!fs::is_empty(folder)) throw std::runtime_error("cannot empty " + folder);
  // Files and folders, then each folder's permission bits (a folder that may
  // not be written is filled first). A folder's own time is not kept: no
  // sweep compares it, and on Windows the standard library cannot set it.
  // Paths are joined by hand: fs::relative would resolve links, a system
  // call for every part of every path.
  std::vector<std::pair<fs::path, fs::path>> folders;
  const std::function<void(const fs::path&, const fs::path&)> copy = [&](const fs::path& src, const fs::path& dst) {
    for (const fs::directory_entry& entry : fs::directory_iterator(src)) {
      const fs::path to = dst / entry.path().filename();
      if (entry.is_symlink()) throw std::runtime_error("a template holds no links: " + entry.path().string());
      if (entry.is_directory()) {
        fs::create_directory(to);
        copy(entry.path(), to);
        folders.emplace_back(entry.path(), to);
      } else {
        // The time is set while the copy may be written (Windows refuses
        // it on a read-only file), then the bits are copied.
        fs::copy_file(entry.path(), to);
        fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
        fs::last_write_time(to, fs::last_write_time(entry.path()));
        fs::permissions(to, fs::status(entry.path()).permissions());
      }
    }
  };
  copy(fs::path(from), fs::path(folder));
  for (const auto& [src, to] : folders) fs::permissions(to, fs::status(src).permissions());
}
