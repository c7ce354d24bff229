/*
 * Puts a gate in front of a table of file operations: a wrapped call goes to Trip, which counts
 * it, records it and decides whether it fails, and only then to the base table. The constructor
 * fills and installs the table, and the destructor takes it out. Between the two a test arms a
 * failure, runs the code under test and reads the counts or the record. Handles are remembered
 * with the paths they were opened for, so that a read or a close can be matched to a file just as
 * a rename can.
 */
#include "tests/support/fault_file_ops.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/temp_names.h"
#include "tests/support/paths.h"

namespace {

// The table's entries are plain function pointers and carry no object, so they find the installed
// one here. It is null while none is installed.
FaultFileOps* g_active = nullptr;

// What a failed call returns: INVALID_HANDLE_VALUE where a handle is expected, since callers
// compare with that and not with null, and zero (FALSE) for the rest.
template <typename R>
R FailedValue() {
  if constexpr (std::is_same_v<R, plat::HANDLE>) return plat::INVALID_HANDLE_VALUE;
  else return R{};
}

// The paths a call acts on: those it is given, or the one its handle (its
// first argument) was opened for.
template <typename T>
void AddPath(const FaultFileOps& f, std::size_t index, T arg, std::vector<std::string>* paths) {
  // The type must match exactly: the plain char* buffer that GetFolderOtherWriters fills is an
  // output and is not taken for a path.
  if constexpr (std::is_same_v<T, const char*>) {
    if (arg) paths->push_back(arg);
  } else if constexpr (std::is_same_v<T, plat::HANDLE>) {
    // A handle that was not opened through this table gives an empty path here.
    if (index == 0) paths->push_back(f.PathOf(arg));
  }
}

template <typename... A>
std::vector<std::string> PathsOf(const FaultFileOps& f, A... args) {
  std::vector<std::string> paths;
  // The comma fold below runs from left to right, so the index is the argument's place in the
  // call. A rename of "a" to "b" gives {"a", "b"}; its flags add nothing.
  std::size_t index = 0;
  (AddPath(f, index++, args, &paths), ...);
  return paths;
}

// Picks the path out of an opening call's arguments, or the handle out of a closing call's.
template <typename First, typename... Rest>
First FirstOf(First first, Rest...) {
  return first;
}

// A closed handle's path is forgotten: the system may give its value again.
template <typename T>
void Forget(FaultFileOps& f, T first) {
  // Call compiles this for operations whose first argument is a path too, and there it must come
  // to nothing.
  if constexpr (std::is_same_v<T, plat::HANDLE>) f.Closed(first);
}

// Member picks the field of FileOps and F is that field's function type. The specialization below
// takes F apart, so that Call has the very signature the field needs.
template <auto Member, typename F>
struct Forward;

// A failing close still releases the real handle, as a failed close does:
// the handle is gone either way.
template <auto Member, typename R, typename... A>
struct Forward<Member, R (*)(A...)> {
  static R Call(A... args) {
    FaultFileOps& f = *g_active;
    const std::string_view name = Name();
    const bool closes = name == "CloseHandle" || name == "FindClose" || name == "CloseFolder";
    // Asked before the base is called: a call chosen to fail never reaches the disk, closes
    // excepted.
    if (f.Trip(Name(), PathsOf(f, args...))) {
      if (closes) {
        (f.base().*Member)(args...);
        Forget(f, FirstOf(args...));
      }
      // Set after the real close above, which could leave an error of its own.
      f.base().SetLastError(f.error());
      return FailedValue<R>();
    }
    const R result = (f.base().*Member)(args...);
    if constexpr (std::is_same_v<R, plat::HANDLE>) {
      // Only a successful open is remembered. A search handle is kept with its pattern, so
      // FindNextFileA counts as acting on that pattern. The first argument has to be a path here,
      // which is why OpenFolderIn, whose first argument is a handle, gets its own function in the
      // constructor.
      if (result != plat::INVALID_HANDLE_VALUE) f.Opened(result, FirstOf(args...));
    } else if (closes) {
      Forget(f, FirstOf(args...));
    }
    return result;
  }
  static const char* Name();
};

// Gives each operation its name as text, the one that traces and FailOperation use. An operation
// that is wrapped without a line here has a Name() that is declared but not defined, and the link
// fails.
#define KELM_FORWARD(op)                                                          \
  template <>                                                                     \
  const char* Forward<&plat::FileOps::op, decltype(plat::FileOps::op)>::Name() { \
    return #op;                                                                   \
  }
KELM_FORWARD(MoveFileExA)
KELM_FORWARD(DeleteFileA)
KELM_FORWARD(SetFileAttributesA)
KELM_FORWARD(GetFileAttributesExA)
KELM_FORWARD(FindFirstFileA)
KELM_FORWARD(FindNextFileA)
KELM_FORWARD(FindClose)
KELM_FORWARD(CreateDirectoryA)
KELM_FORWARD(RemoveDirectoryA)
KELM_FORWARD(CreateFileA)
KELM_FORWARD(ReadFile)
KELM_FORWARD(WriteFile)
KELM_FORWARD(FlushFileBuffers)
KELM_FORWARD(CloseHandle)
KELM_FORWARD(SetFileTime)
KELM_FORWARD(SetFilePointerEx)
KELM_FORWARD(CreateHardLinkA)
KELM_FORWARD(FlushFolder)
KELM_FORWARD(LockFileExclusive)
KELM_FORWARD(GetFolderIdentity)
KELM_FORWARD(OpenFileNoFollow)
KELM_FORWARD(SetFileAttributesByHandle)
KELM_FORWARD(GetFileMode)
KELM_FORWARD(SetFileModeByHandle)
KELM_FORWARD(GetFileChangeTime)
KELM_FORWARD(GetFileLinkCount)
KELM_FORWARD(GetFileLinkCountByHandle)
KELM_FORWARD(GetFolderOtherWriters)
KELM_FORWARD(OpenFolder)
KELM_FORWARD(GetHeldFolderIdentity)
KELM_FORWARD(CloseFolder)
#undef KELM_FORWARD

#define KELM_WRAP(op) &Forward<&plat::FileOps::op, decltype(plat::FileOps::op)>::Call

}  // namespace

// Only a reference to `base` is kept, so the table passed in must outlive this object. The
// functions read g_active when they are called, so fastDisk may be switched after construction.
FaultFileOps::FaultFileOps(const plat::FileOps& base) : base_(base) {
  // Every call not wrapped below (the last error, the clock, the current
  // folder and full paths) forwards to the base as it is, uncounted: none
  // of them is a file operation.
  table_ = base;
  // The rename itself is still made on a "fast disk"; it only no longer waits for the write to
  // reach the disk.
  table_.MoveFileExA = [](const char* from, const char* to, plat::DWORD flags) -> plat::BOOL {
    if (g_active->fastDisk) flags &= ~plat::MOVEFILE_WRITE_THROUGH;
    return Forward<&plat::FileOps::MoveFileExA, decltype(plat::FileOps::MoveFileExA)>::Call(from, to, flags);
  };
  table_.DeleteFileA = KELM_WRAP(DeleteFileA);
  table_.SetFileAttributesA = KELM_WRAP(SetFileAttributesA);
  table_.GetFileAttributesExA = KELM_WRAP(GetFileAttributesExA);
  table_.FindFirstFileA = KELM_WRAP(FindFirstFileA);
  table_.FindNextFileA = KELM_WRAP(FindNextFileA);
  table_.FindClose = KELM_WRAP(FindClose);
  table_.CreateDirectoryA = KELM_WRAP(CreateDirectoryA);
  table_.RemoveDirectoryA = KELM_WRAP(RemoveDirectoryA);
  table_.CreateFileA = [](const char* path, plat::DWORD access, plat::DWORD disposition) -> plat::HANDLE {
    // Trip sees only a name and paths, so the disposition, which tells whether the open can change
    // the disk, is handed over beforehand.
    g_active->OpensAsItIs(disposition == plat::OPEN_EXISTING);
    return Forward<&plat::FileOps::CreateFileA, decltype(plat::FileOps::CreateFileA)>::Call(path, access,
                                                                                              disposition);
  };
  table_.ReadFile = KELM_WRAP(ReadFile);
  table_.WriteFile = KELM_WRAP(WriteFile);
  table_.FlushFileBuffers = [](plat::HANDLE file) -> plat::BOOL {
    // On a "fast disk" a flush is counted and may fail, but writes nothing.
    if (g_active->fastDisk) {
      if (g_active->Trip("FlushFileBuffers", {g_active->PathOf(file)})) {
        g_active->base().SetLastError(g_active->error());
        return FailedValue<plat::BOOL>();
      }
      return plat::TRUE;
    }
    return Forward<&plat::FileOps::FlushFileBuffers, decltype(plat::FileOps::FlushFileBuffers)>::Call(file);
  };
  table_.CloseHandle = KELM_WRAP(CloseHandle);
  table_.SetFileTime = KELM_WRAP(SetFileTime);
  table_.SetFilePointerEx = KELM_WRAP(SetFilePointerEx);
  table_.CreateHardLinkA = KELM_WRAP(CreateHardLinkA);
  table_.FlushFolder = [](const char* path) -> plat::BOOL {
    if (g_active->fastDisk) {
      if (g_active->Trip("FlushFolder", {path})) {
        g_active->base().SetLastError(g_active->error());
        return FailedValue<plat::BOOL>();
      }
      return plat::TRUE;
    }
    return Forward<&plat::FileOps::FlushFolder, decltype(plat::FileOps::FlushFolder)>::Call(path);
  };
  table_.LockFileExclusive = KELM_WRAP(LockFileExclusive);
  table_.GetFolderIdentity = KELM_WRAP(GetFolderIdentity);
  table_.OpenFileNoFollow = KELM_WRAP(OpenFileNoFollow);
  table_.SetFileAttributesByHandle = KELM_WRAP(SetFileAttributesByHandle);
  table_.GetFileMode = KELM_WRAP(GetFileMode);
  table_.SetFileModeByHandle = KELM_WRAP(SetFileModeByHandle);
  table_.GetFileChangeTime = KELM_WRAP(GetFileChangeTime);
  table_.GetFileLinkCount = KELM_WRAP(GetFileLinkCount);
  table_.GetFileLinkCountByHandle = KELM_WRAP(GetFileLinkCountByHandle);
  table_.GetFolderOtherWriters = [](const char* path, const char* ownerOf, char* names,
                                    plat::DWORD size) -> plat::BOOL {
    const plat::BOOL told =
        Forward<&plat::FileOps::GetFolderOtherWriters, decltype(plat::FileOps::GetFolderOtherWriters)>::Call(
            path, ownerOf, names, size);
    const std::string& who = g_active->OthersWhoMayWrite(path);
    // The base's answer is replaced only if the call succeeded and the name fits with its null: a
    // name of 5 characters needs a size of at least 6. Otherwise the base's answer stands.
    if (told && !who.empty() && size > who.size()) std::snprintf(names, size, "%s", who.c_str());
    return told;
  };
  table_.OpenFolder = KELM_WRAP(OpenFolder);
  // A folder opened in a held one is the name below the held one's path.
  table_.OpenFolderIn = [](plat::HANDLE folder, const char* name) -> plat::HANDLE {
    const std::string path = g_active->PathOf(folder) + "/" + (name ? name : "");
    if (g_active->Trip("OpenFolderIn", {path})) {
      g_active->base().SetLastError(g_active->error());
      return plat::INVALID_HANDLE_VALUE;
    }
    const plat::HANDLE opened = g_active->base().OpenFolderIn(folder, name);
    if (opened != plat::INVALID_HANDLE_VALUE) g_active->Opened(opened, path);
    return opened;
  };
  table_.GetHeldFolderIdentity = KELM_WRAP(GetHeldFolderIdentity);
  table_.CloseFolder = KELM_WRAP(CloseFolder);
  // Tests never sleep: the double only adds up the waits.
  table_.Sleep = [](plat::DWORD ms) { g_active->AddSleep(ms); };
  if (g_active) {
    // Two at once would leave the system's table in place when the inner
    // one goes, and the outer one counting nothing.
    std::fprintf(stderr, "a FaultFileOps is already installed: they do not nest\n");
    std::abort();
  }
  g_active = this;
  // The system of calls now points into this object, so it must stay where it is until the
  // destructor has run.
  plat::InstallFileOps(&table_);
}

FaultFileOps::~FaultFileOps() {
  // The table goes first, because its entries use g_active without checking it.
  plat::InstallFileOps(nullptr);
  g_active = nullptr;
}

// Clears both filters, so the two functions below must call it before they set theirs. Only the
// count of filtered calls starts again: a plain `n` is compared with all calls since construction,
// so after 10 calls n = 11 hits the next one. A crash that has happened is not undone, not even by
// n = 0.
void FaultFileOps::FailAt(long n, Mode mode, plat::DWORD error) {
  failAt_ = n;
  operation_.clear();
  file_.clear();
  mode_ = mode;
  error_ = error;
  opCalls_ = 0;
}

void FaultFileOps::FailOperation(const std::string& name, long n, Mode mode, plat::DWORD error) {
  FailAt(n, mode, error);
  operation_ = name;
}

void FaultFileOps::FailOn(const std::string& operation, const std::string& file, Mode mode, plat::DWORD error,
                          long n) {
  FailAt(n, mode, error);
  operation_ = operation;
  file_ = file;
}

// Trailing separators are dropped first, so "runs/" and "runs" are the same folder. The empty
// answer is a static string because a reference is returned.
const std::string& FaultFileOps::OthersWhoMayWrite(const std::string& path) const {
  static const std::string kNoOne;
  std::string folder = path;
  while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return !othersFolder_.empty() && PathEndsWith(folder, othersFolder_, true) ? othersWho_ : kNoOne;
}

std::string FaultFileOps::PathOf(plat::HANDLE handle) const {
  const auto it = handles_.find(handle);
  return it == handles_.end() ? std::string() : it->second;
}

bool FaultFileOps::ActsOnFile(const std::vector<std::string>& paths) const {
  for (const std::string& path : paths) {
    if (PathEndsWith(path, file_, true)) return true;
    // A temporary file "~kelmtmp.<name>.<tail>" is named without its tail.
    const std::string generic = GenericPath(path);
    const std::size_t nameStart = generic.rfind('/') + 1;  // 0 when there is no '/'
    const std::size_t tail = generic.rfind('.');
    // Cutting at the last dot turns "db/~kelmtmp.gen_db32.fil.1" into "db/~kelmtmp.gen_db32.fil",
    // the form TempFileFor gives. The dot must lie beyond the prefix and at least one character of
    // the name: in "~kelmtmp.x" the only dot belongs to the prefix, and nothing is cut.
    if (plat::IsTempName(std::string_view(generic).substr(nameStart)) && tail != std::string::npos &&
        tail > nameStart + plat::kTempPrefix.size() && PathEndsWith(generic.substr(0, tail), file_, true))
      return true;
  }
  return false;
}

std::string TempFileFor(const std::string& file) {
  const std::string generic = GenericPath(file);
  const std::size_t nameStart = generic.rfind('/') + 1;  // 0 when there is no '/'
  return generic.substr(0, nameStart) + std::string(plat::kTempPrefix) + generic.substr(nameStart);
}

namespace {

// The operations that never change what is on the disk. A flush writes
// nothing new on a "fast disk", and elsewhere only makes durable what the
// calls before it changed.
bool LeavesTheDiskAsItIs(std::string_view operation) {
  // An operation missing from this list counts as changing the disk. CreateFileA is left out on
  // purpose, since Trip judges it by its disposition.
  static const std::string_view kReadOnly[] = {
      "GetFileAttributesExA", "GetFolderIdentity", "FindFirstFileA", "FindNextFileA", "FindClose",
      "ReadFile",             "CloseHandle",       "SetFilePointerEx", "FlushFileBuffers", "FlushFolder",
      // An open of an existing file for its attributes, and a read of its
      // permission bits (their setters change the disk).
      "OpenFileNoFollow",     "GetFileMode",       "GetFileChangeTime",
      // Who may write a folder, and how many names a file has.
      "GetFolderOtherWriters", "GetFileLinkCount", "GetFileLinkCountByHandle",
      // A folder held open, to be walked.
      "OpenFolder",           "OpenFolderIn",      "GetHeldFolderIdentity", "CloseFolder",
  };
  for (std::string_view name : kReadOnly)
    if (operation == name) return true;
  return false;
}

}  // namespace

// Returns true when the call must fail. It is counted and recorded before that is decided, so
// failed calls appear in the trace and the record as well.
bool FaultFileOps::Trip(const char* operation, const std::vector<std::string>& given) {
  // A path under a held folder is the file it names there.
  std::vector<std::string> paths;
  for (const std::string& path : given) paths.push_back(ThroughHeldFolder(path));
  ++calls_;
  trace_.push_back(operation);
  const std::string_view name = operation;
  const bool changes = name == "CreateFileA" ? !opensAsItIs_ : !LeavesTheDiskAsItIs(name);
  // Used up by this call, so that it cannot colour a later one.
  opensAsItIs_ = false;
  record_.push_back({operation, paths, changes});
  // The hook may throw, and then the base is never called. The reference it gets points into
  // record_ and holds only until another call is recorded.
  if (beforeEachCall) beforeEachCall(record_.back());
  // After a crash every call fails, whatever the filters say, and these failures are not added to
  // faults_.
  if (crashed_) return true;
  if (failAt_ == 0) return false;
  long count = calls_;
  // With a filter, only matching calls are counted. For the 2nd MoveFileExA on "a.fil", the calls
  // move b.fil, move a.fil, delete a.fil, move a.fil give no count, 1, no count, 2, and the last
  // one fails.
  if (!file_.empty()) {
    if (!operation_.empty() && operation_ != operation) return false;
    if (!ActsOnFile(paths)) return false;
    count = ++opCalls_;
  } else if (!operation_.empty()) {
    if (operation_ != operation) return false;
    count = ++opCalls_;
  }
  bool fail = false;
  switch (mode_) {
    case Mode::kOnce: fail = count == failAt_; break;
    case Mode::kFromThenOn: fail = count >= failAt_; break;
    case Mode::kCrash:
      if (count == failAt_) {
        // Normally this does not return. If it does, crashed_ makes the rest of the run fail.
        if (onCrash) onCrash();
        crashed_ = true;
        fail = true;
      }
      break;
  }
  if (fail) ++faults_;
  return fail;
}

const std::vector<PlannedFault>& WholeReadFaults() {
  // The refused open and the lock last from then on, because a retry would get past a single
  // failure. The `what` text names the case; the other fields fit the arguments of FailOn.
  static const std::vector<PlannedFault> faults = {
      {"open refused", "CreateFileA", FaultFileOps::Mode::kFromThenOn, plat::ERROR_ACCESS_DENIED},
      {"a lock that outlasts the retries", "CreateFileA", FaultFileOps::Mode::kFromThenOn,
       plat::ERROR_SHARING_VIOLATION},
      {"read error", "ReadFile", FaultFileOps::Mode::kOnce, plat::ERROR_READ_FAULT},
      {"close error", "CloseHandle", FaultFileOps::Mode::kOnce, plat::ERROR_WRITE_FAULT},
  };
  return faults;
}

// Takes the place of any beforeEachCall hook set earlier. The exception leaves Trip after the call
// was recorded.
void RunOutOfMemoryAt(FaultFileOps& faults, const std::string& operation, const std::string& file) {
  // Shared, since a lambda's own copies are const and std::function may copy it. It is set before
  // the throw, so calls made while the error is handled go through.
  auto thrown = std::make_shared<bool>(false);
  faults.beforeEachCall = [operation, file, thrown](const FaultFileOps::Call& call) {
    if (*thrown || call.operation != operation) return;
    for (const std::string& path : call.paths) {
      if (PathEndsWith(path, file, true)) {
        *thrown = true;
        throw std::bad_alloc();
      }
    }
  };
}
