// A file layer for tests: it forwards every call to a base table (the
// system's by default), counts the calls, and makes a chosen call fail, once
// or from then on, or stops the run there as a crash would.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/fileapi.h"

class FaultFileOps {
 public:
  enum class Mode { kOnce, kFromThenOn, kCrash };

  // Installs itself as the current table; the destructor restores the
  // previous one.
  explicit FaultFileOps(const plat::FileOps& base = plat::SystemFileOps());
  ~FaultFileOps();
  FaultFileOps(const FaultFileOps&) = delete;
  FaultFileOps& operator=(const FaultFileOps&) = delete;

  // Makes call number `n` (counted from 1, over every operation but the
  // last-error, sleep, clock and path-resolving calls) fail with `error`.
  // n = 0 disarms.
  void FailAt(long n, Mode mode = Mode::kOnce, plat::DWORD error = plat::ERROR_WRITE_FAULT);
  // Fails only the calls of the operation `name` (e.g. "MoveFileExA"),
  // counting those calls alone.
  void FailOperation(const std::string& name, long n, Mode mode = Mode::kOnce,
                     plat::DWORD error = plat::ERROR_WRITE_FAULT);
  // Fails the `n`th call of `operation` (any operation when "") that acts on
  // the file `file`, counting those calls alone, so that a case names the
  // file it aims at rather than the place of its call in the run. A call
  // acts on a file when a path it is given ends in the whole names of `file`
  // (PathEndsWith, any letter case); a handle's calls act on the file it was
  // opened for. A temporary file is named without its unique tail, as
  // TempFileFor gives it.
  void FailOn(const std::string& operation, const std::string& file, Mode mode = Mode::kOnce,
              plat::DWORD error = plat::ERROR_WRITE_FAULT, long n = 1);

  // Called at the crash point in kCrash mode; it is expected not to return
  // (a forked child calls _exit). If it returns, every later call fails.
  std::function<void()> onCrash;

  // Flushes to disk are counted (and may be made to fail) but not made:
  // for sweeps that run thousands of whole runs. Crashes here stop the
  // process, not the machine, so nothing they check depends on a flush.
  bool fastDisk = false;

  long calls() const { return calls_; }
  long faults() const { return faults_; }
  // The milliseconds the code under test asked to sleep (it did not).
  long sleptMs() const { return sleptMs_; }
  void AddSleep(plat::DWORD ms) { sleptMs_ += static_cast<long>(ms); }
  // The names of the operations called, in order.
  const std::vector<std::string>& trace() const { return trace_; }
  // The same calls with the paths each was given (or its handle's).
  struct Call {
    std::string operation;
    std::vector<std::string> paths;
    // Whether the call may change what is on the disk: a file's bytes,
    // names, flags or times, or a folder. Reads, searches, closes, position
    // moves, opens of an existing file, and flushes on a "fast disk" do not.
    bool changesDisk = false;
  };
  const std::vector<Call>& calls_made() const { return record_; }
  // Called with each call as it is counted, before it is made (and before
  // it fails or stops the run): what is on the disk then is what the calls
  // before it left.
  std::function<void(const Call&)> beforeEachCall;

  // Used by the forwarding functions: `paths` are the paths the call was
  // given, or the one its handle was opened for.
  bool Trip(const char* operation, const std::vector<std::string>& paths = {});
  // GetFolderOtherWriters says that `who` may write the folder whose path
  // ends in the whole names of `folder` (any letter case), as a folder whose
  // owner or rights let others write it would: a runs folder, or a run
  // folder, that others may write. "" for `folder` stops it.
  void OthersMayWrite(const std::string& folder, const std::string& who) {
    othersFolder_ = folder;
    othersWho_ = who;
  }
  // The folder OthersMayWrite names, and who may write it ("" when none).
  const std::string& OthersWhoMayWrite(const std::string& path) const;

  // The next call of CreateFileA opens an existing file as it is (its
  // opening changes nothing on the disk), or may create or truncate it.
  void OpensAsItIs(bool asItIs) { opensAsItIs_ = asItIs; }
  void Opened(plat::HANDLE handle, const std::string& path) { handles_[handle] = path; }
  void Closed(plat::HANDLE handle) { handles_.erase(handle); }
  std::string PathOf(plat::HANDLE handle) const;
  const plat::FileOps& base() const { return base_; }
  plat::DWORD error() const { return error_; }

 private:
  bool ActsOnFile(const std::vector<std::string>& paths) const;

  const plat::FileOps& base_;
  plat::FileOps table_;
  long calls_ = 0;
  long opCalls_ = 0;
  long faults_ = 0;
  long failAt_ = 0;
  std::string operation_;
  std::string file_;
  std::map<plat::HANDLE, std::string> handles_;
  Mode mode_ = Mode::kOnce;
  plat::DWORD error_ = plat::ERROR_WRITE_FAULT;
  bool crashed_ = false;
  bool opensAsItIs_ = false;
  long sleptMs_ = 0;
  std::vector<std::string> trace_;
  std::vector<Call> record_;
  std::string othersFolder_;
  std::string othersWho_;
};

// The temporary file that is built beside `file` ("db/gen_db32.fil") and
// renamed over it, as FailOn names it: "db/~kelmtmp.gen_db32.fil".
std::string TempFileFor(const std::string& file);

// One failure to plant: the first call of `operation` fails with `error`,
// once or from then on.
struct PlannedFault {
  const char* what;
  const char* operation;
  FaultFileOps::Mode mode;
  plat::DWORD error;
};

// The ways a file that is there can fail to be read whole: its open refused,
// a lock that outlasts the retries, a read error, a close error.
const std::vector<PlannedFault>& WholeReadFaults();

// Makes the first call of `operation` that acts on `file` (a path ending in
// its whole names) throw std::bad_alloc before it is made, as an
// allocation that failed there would: for the programs' answer to running
// out of memory.
void RunOutOfMemoryAt(FaultFileOps& faults, const std::string& operation, const std::string& file);
