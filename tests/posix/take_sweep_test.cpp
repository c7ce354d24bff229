// A take stopped dead at any operation (a forked child exits there), or
// with any operation failing: the user's file and its backup are each as
// before the take or as after it, never half, and a restore of the take
// puts both back byte for byte. For each of the three record formats, over
// a real run of the sample, copied back from a template for each point.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "restoretool/restore_tool.h"
#include "tests/posix/stopped_at.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/sample_installation.h"
#include "tests/support/sweep.h"
#include "tests/support/temp_dir.h"

namespace {

struct SweptFile {
  const char* file;
  const char* name;  // a record the user edited, which the run's shipped one stood over
};

const SweptFile kSweptFiles[] = {
    {"gen_db32.fil", "w10x12"}, {"libs/ml_lib32.fil", "hs20"}, {"libs/rspect32.fil", "ubc"}};

int Tool(const std::string& p, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"kelmdbrestore"};
  all.insert(all.end(), args.begin(), args.end());
  return RunRestoreTool(all, p, [](const std::string&) {});
}

// The sample after its run, kept as a template, with the file and its
// backup as the run left them and as a clean take leaves them.
class TakeSweeps : public ::testing::Test {
 protected:
  void Prepare(const SweptFile& f) {
    sample_ = std::make_unique<SampleInstallation>(SampleScenario::kFirstInstall);
    p_ = sample_->programDir();
    path_ = p_ + f.file;
    bak_ = path_.substr(0, path_.size() - 3) + "BAK";
    before_ = ReadBytes(path_);
    sample_->Run();
    after_ = ReadBytes(path_);
    RemoveTree(Template());
    MakeDirectory(Template());
    RefillFolder(p_, Template());
    take_ = {"take", "1", path_, f.name};
    record_ = RecordOperations([&] { EXPECT_EQ(Tool(p_, take_), 0); });
    taken_ = ReadBytes(path_);
    ASSERT_NE(taken_, after_);
    ASSERT_EQ(ReadBytes(bak_), after_);
  }

  std::string Template() const { return dir_ / "after-the-run/"; }

  // The file and its backup each old or new; then the take's restore puts
  // both back as the run left them.
  void ExpectOldOrNewThenRestored() {
    const std::string now = ReadBytes(path_), bak = ReadBytes(bak_);
    EXPECT_TRUE(now == after_ || now == taken_) << "the file is half taken";
    EXPECT_TRUE(bak == before_ || bak == after_) << "the backup is half written";
    int restored = 0;
    OnAFastDisk([&] { restored = Tool(p_, {"restore", "2"}); });
    EXPECT_TRUE(restored == kToolDone || restored == kToolNothing) << restored;
    EXPECT_EQ(ReadBytes(path_), after_);
    EXPECT_EQ(ReadBytes(bak_), before_);
  }

  TempDir dir_;
  std::unique_ptr<SampleInstallation> sample_;
  std::string p_, path_, bak_, before_, after_, taken_;
  std::vector<std::string> take_;
  std::vector<FaultFileOps::Call> record_;
};

TEST_F(TakeSweeps, ATakeStoppedAnywhereLeavesTheFileOldOrNewAndIsPutBack) {
  for (const SweptFile& f : kSweptFiles) {
    SCOPED_TRACE(f.file);
    Prepare(f);
    if (HasFatalFailure()) return;
    RunSweep(std::string("take, ") + f.file + ", stopped, then restored", SweepKind::kStop, record_, [&](long k) {
      RefillFolder(Template(), p_);
      ASSERT_TRUE(StoppedAt(k, [&] { Tool(p_, take_); }));
      ExpectOldOrNewThenRestored();
    });
    if (HasFailure()) return;
  }
}

TEST_F(TakeSweeps, ATakeWithAnyOperationFailingLosesNothingAndIsPutBack) {
  for (const SweptFile& f : kSweptFiles) {
    SCOPED_TRACE(f.file);
    Prepare(f);
    if (HasFatalFailure()) return;
    for (FaultFileOps::Mode mode : {FaultFileOps::Mode::kOnce, FaultFileOps::Mode::kFromThenOn}) {
      const bool once = mode == FaultFileOps::Mode::kOnce;
      RunSweep(std::string("take, ") + f.file + (once ? ", one operation failing" : ", every operation failing from one on"),
               SweepKind::kFail, record_, [&](long k) {
                 RefillFolder(Template(), p_);
                 {
                   FaultFileOps faults;
                   faults.fastDisk = true;
                   faults.FailAt(k, mode);
                   Tool(p_, take_);
                 }
                 ExpectOldOrNewThenRestored();
               });
      if (HasFailure()) return;
    }
  }
}

}  // namespace
