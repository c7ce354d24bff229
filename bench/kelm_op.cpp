// Runs one operation of the utility on given files, or generates the input
// files for one, so that scripts/bench.sh can time each operation and read
// its peak memory in a process of its own.
//
//   kelm_op identical A B                 FilesIdentical; prints its result
//   kelm_op shape-merge PROG DBDIR NAME   MergeShapeDatabase of PROG temp_databases/NAME
//   kelm_op moving-load PROG USERLIB      MergeMovingLoadLibrary
//   kelm_op spectra PROG USERLIB          MergeSpectraLibrary
//   kelm_op migrate LEGACY TARGET         the legacy migration into TARGET (backup: its BAK path)
//   kelm_op run PROG                      the program's entry: the settings file, then every step
//
//   kelm_op make-random PATH BYTES        pseudo-random bytes
//   kelm_op make-copy FROM TO [last]      a copy, its last byte changed with "last"
//   kelm_op make-shapes PATH shipped|user|legacy RECORDS
//   kelm_op make-moving-loads PATH shipped|user RECORDS
//   kelm_op make-spectra PATH shipped|user RECORDS
//   kelm_op make-install ROOT USER_SHAPE_RECORDS
//
// A user's file shares half of its names with a shipped file of the same
// record count (a shape database with the 10,000 shipped records).
// Folders end in '/'. Exit status 0 on success, 2 on a usage error.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/entry.h"
#include "bench/bench_inputs.h"
#include "databases/legacy_migration.h"
#include "databases/moving_load_merge.h"
#include "databases/response_spectra_merge.h"
#include "databases/shape_merge.h"
#include "fileservices/compare.h"
#include "fileservices/guarded_install.h"
#include "settings/program_settings.h"
#include "settings/install_context.h"
#include "tests/support/test_run.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: kelm_op OPERATION ARGUMENTS (see bench/kelm_op.cpp)\n");
  return 2;
}

std::int32_t Count(const std::string& text) {
  return static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

int Make(const std::vector<std::string>& a) {
  const std::string& op = a[0];
  if (op == "make-random" && a.size() == 3) {
    bench::WriteRandomFile(a[1], std::strtoull(a[2].c_str(), nullptr, 10), 1);
  } else if (op == "make-copy" && (a.size() == 3 || a.size() == 4)) {
    bench::CopyFileChangingLast(a[1], a[2], a.size() == 4 && a[3] == "last");
  } else if (op == "make-shapes" && a.size() == 4) {
    const std::int32_t n = Count(a[3]);
    if (a[2] == "shipped") bench::WriteShippedShapes(a[1], n);
    else if (a[2] == "user") bench::WriteUserShapes(a[1], n, bench::kShippedShapeRecords, 1.5);
    else if (a[2] == "legacy") bench::WriteUserShapes(a[1], n, bench::kShippedShapeRecords, 0.0);
    else return Usage();
  } else if (op == "make-moving-loads" && a.size() == 4) {
    const std::int32_t n = Count(a[3]);
    if (a[2] == "shipped") bench::WriteShippedMovingLoads(a[1], n);
    else if (a[2] == "user") bench::WriteUserMovingLoads(a[1], n, n);
    else return Usage();
  } else if (op == "make-spectra" && a.size() == 4) {
    const std::int32_t n = Count(a[3]);
    if (a[2] == "shipped") bench::WriteShippedSpectra(a[1], n);
    else if (a[2] == "user") bench::WriteUserSpectra(a[1], n, n);
    else return Usage();
  } else if (op == "make-install" && a.size() == 3) {
    std::printf("%s\n", bench::LayOutInstallation(a[1], Count(a[2])).c_str());
  } else {
    return Usage();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (a.empty()) return Usage();
  const std::string& op = a[0];
  InstallContext context;

  if (op == "identical" && a.size() == 3) {
    const Comparison c = FilesIdentical(a[1], a[2]);
    std::printf("%d\n", c == Comparison::kIdentical ? 1 : c == Comparison::kDifferent ? 0 : -1);
  } else if (op == "shape-merge" && a.size() == 4) {
    context.programDir = a[1];
    context.shapeDbDir = a[2];
    MergeShapeDatabase(context, a[1] + "temp_databases\\" + a[3], a[3]);
  } else if (op == "moving-load" && a.size() == 3) {
    context.programDir = a[1];
    context.movingLoadLibPath = a[2];
    if (MergeResult(MergeMovingLoadLibrary(context)) != 1) return 1;
  } else if (op == "spectra" && a.size() == 3) {
    context.programDir = a[1];
    context.spectraLibPath = a[2];
    if (MergeResult(MergeSpectraLibrary(context)) != 1) return 1;
  } else if (op == "migrate" && a.size() == 3) {
    context.legacyShapeDbPath = a[1];
    MigrateLegacyDatabase(context.legacyShapeDbPath, a[2], a[2], BakPath(a[2]));
  } else if (op == "run" && a.size() == 2) {
    context.programDir = a[1];
    RunUtility({"kelm_op"}, context.programDir, RunWithoutFrame);
  } else if (op.rfind("make-", 0) == 0) {
    return Make(a);
  } else {
    return Usage();
  }
  return 0;
}
