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
//   kelm_op floor USER BACKUP RESULT STAGED
//                                         the least a crash-safe replacement of USER by the bytes
//                                         of RESULT does: USER copied to BACKUP (written beside it,
//                                         flushed, renamed), RESULT written beside USER, flushed and
//                                         renamed over it, STAGED removed, the folder flushed
//
//   kelm_op make-random PATH BYTES        pseudo-random bytes
//   kelm_op make-copy FROM TO [last]      a copy, its last byte changed with "last"
//   kelm_op make-shapes PATH shipped|user|legacy RECORDS
//   kelm_op make-moving-loads PATH shipped|user RECORDS
//   kelm_op make-spectra PATH shipped|user RECORDS
//   kelm_op make-install ROOT USER_SHAPE_RECORDS
//   kelm_op make-merge-install ROOT USER_SHAPE_RECORDS SHARED_NAMES
//   kelm_op make-journal ROOT LINES MAX_BYTES
//                                         a program folder with a run whose journal has LINES lines,
//                                         or as many as MAX_BYTES holds; prints the program folder
//   kelm_op tool ARGUMENTS...             kelmdbrestore with ARGUMENTS (give --dir), its lines
//                                         not printed; exits with its exit code
//
// With KELM_OP_IO set to a file's path, the operation appends to it the bytes
// it read and wrote through system calls ("rchar wchar", from /proc/self/io).
//
// A user's file shares half of its names with a shipped file of the same
// record count (a shape database with the 10,000 shipped records).
// Folders end in '/'. Exit status 0 on success, 2 on a usage error.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "convert/entry.h"
#include "restoretool/restore_tool.h"
#include "bench/bench_inputs.h"
#include "databases/legacy_migration.h"
#include "databases/moving_load_merge.h"
#include "databases/response_spectra_merge.h"
#include "databases/shape_merge.h"
#include "fileio/compare.h"
#include "install/guarded_install.h"
#include "settings/program_settings.h"
#include "settings/install_context.h"
#include "tests/support/test_run.h"
#include "fileio/path_rules.h"
#include "tests/support/step_doors.h"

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
  } else if (op == "make-merge-install" && a.size() == 4) {
    std::printf("%s\n", bench::LayOutMergeInstallation(a[1], Count(a[2]), Count(a[3])).c_str());
  } else if (op == "make-journal" && a.size() == 4) {
    std::uint64_t written = 0;
    const std::string prog = bench::LayOutLongJournal(a[1], std::strtoull(a[2].c_str(), nullptr, 10),
                                                      std::strtoull(a[3].c_str(), nullptr, 10), &written);
    std::printf("%s\n", prog.c_str());
  } else {
    return Usage();
  }
  return 0;
}

// Copies `from` to `to` (a new file), flushed to the disk. False on any failure.
bool DurableCopy(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) {
    ::close(in);
    return false;
  }
  static char buffer[1 << 18];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (::write(out, buffer, static_cast<std::size_t>(n)) != n) {
      ok = false;
      break;
    }
  }
  ok = ::fsync(out) == 0 && ok;
  ok = ::close(out) == 0 && ok;
  ::close(in);
  return ok;
}

bool SyncFolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

int Floor(const std::string& user, const std::string& backup, const std::string& result, const std::string& staged) {
  const std::string backupTemp = FolderOf(backup) + "~floor.backup";
  const std::string userTemp = FolderOf(user) + "~floor.result";
  const bool ok = DurableCopy(user, backupTemp) && ::rename(backupTemp.c_str(), backup.c_str()) == 0 &&
                  DurableCopy(result, userTemp) && ::rename(userTemp.c_str(), user.c_str()) == 0 &&
                  ::unlink(staged.c_str()) == 0 && SyncFolder(FolderOf(user));
  return ok ? 0 : 1;
}

// Appends this process's "rchar wchar" to `path`.
void NoteIo(const char* path) {
  std::ifstream io("/proc/self/io");
  std::string key;
  unsigned long long value = 0, rchar = 0, wchar = 0;
  while (io >> key >> value) {
    if (key == "rchar:") rchar = value;
    if (key == "wchar:") wchar = value;
  }
  std::ofstream(path, std::ios::app) << rchar << ' ' << wchar << '\n';
}

int Operation(const std::vector<std::string>& a);

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  const int status = Operation(a);
  if (const char* io = std::getenv("KELM_OP_IO")) NoteIo(io);
  return status;
}

namespace {

int Operation(const std::vector<std::string>& a) {
  if (a.empty()) return Usage();
  const std::string& op = a[0];
  InstallContext context;

  if (op == "identical" && a.size() == 3) {
    const Comparison c = FilesIdentical(a[1], a[2]);
    std::printf("%d\n", c == Comparison::kIdentical ? 1 : c == Comparison::kDifferent ? 0 : -1);
  } else if (op == "shape-merge" && a.size() == 4) {
    context.programDir = a[1];
    context.shapeDbDir = a[2];
    MergeShapeDatabase(context, UnjournaledFiles(), StagingOf(context), a[1] + "temp_databases\\" + a[3], a[3]);
  } else if (op == "moving-load" && a.size() == 3) {
    context.programDir = a[1];
    context.movingLoadLibPath = a[2];
    if (MergeResult(Alone(MergeMovingLoadLibrary, context)) != 1) return 1;
  } else if (op == "spectra" && a.size() == 3) {
    context.programDir = a[1];
    context.spectraLibPath = a[2];
    if (MergeResult(Alone(MergeSpectraLibrary, context)) != 1) return 1;
  } else if (op == "migrate" && a.size() == 3) {
    context.legacyShapeDbPath = a[1];
    // The file migrated into is taken as staged, as the install's is.
    MigrateLegacyDatabase(UnjournaledFiles(), Staging({FolderPart(a[2])}), context.legacyShapeDbPath, a[2], a[2],
                          BakPath(a[2]));
  } else if (op == "tool" && a.size() >= 2) {
    std::vector<std::string> args = {"kelmdbrestore"};
    args.insert(args.end(), a.begin() + 1, a.end());
    return RunRestoreTool(args, "", [](const std::string&) {});
  } else if (op == "run" && a.size() == 2) {
    context.programDir = a[1];
    RunUtility({"kelm_op"}, context.programDir, RunWithoutFrame);
  } else if (op == "floor" && a.size() == 5) {
    return Floor(a[1], a[2], a[3], a[4]);
  } else if (op.rfind("make-", 0) == 0) {
    return Make(a);
  } else {
    return Usage();
  }
  return 0;
}

}  // namespace
