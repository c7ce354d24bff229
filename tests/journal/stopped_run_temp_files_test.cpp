// The temporary files a stopped run may have left, found from its journal:
// the program's own names alone, in the folders of its entries, and only
// for a run made in this program folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fileio/path_rules.h"
#include "journal/run_store.h"
#include "journal/stopped_run_temp_files.h"
#include "tests/support/paths.h"
#include "tests/support/sample_installation.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<std::string> Relative(const std::vector<std::string>& paths, const std::string& folder) {
  std::vector<std::string> out;
  for (const std::string& path : paths) out.push_back(RelativePath(path, folder));
  std::sort(out.begin(), out.end());
  return out;
}

TEST(StoppedRunTempFiles, OnlyTheProgramsOwnNamesInTheRunsFoldersAndOnlyForARunMadeHere) {
  const SampleInstallation sample(SampleScenario::kFirstInstall);
  const std::string& p = sample.programDir();
  sample.Run();
  for (const char* name : {"~kelmtmp.gen_db32.fil.1", "~kelmtmp.notes.txt", "libs/~kelmtmp.ml_lib32.fil.3",
                           "libs/~kelmtmp.ml_lib32.fil.x"})
    WriteBytes(p + name, "x");
  EXPECT_EQ(Relative(StoppedRunTempFiles(RunsDir(p), 1), p),
            (std::vector<std::string>{"libs/~kelmtmp.ml_lib32.fil.3", "~kelmtmp.gen_db32.fil.1"}));

  // A copy of the installation: its run names the first one's folders,
  // where nothing is looked for.
  const std::string copy = WithoutTrailingSeparators(p) + "-copy/";
  CopyTree(p, copy);
  EXPECT_EQ(StoppedRunTempFiles(RunsDir(copy), 1), std::vector<std::string>{});
}

}  // namespace
