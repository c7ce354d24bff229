/*
 * Gives tests a scratch folder of their own and direct access to the files in it, apart from the
 * file layer under test. Most helpers turn their path string into a native path and then call the
 * standard library; pipes, and on Windows times and copies, use system calls. Setting up a state
 * throws when it fails, while removal, existence checks and folder listings take errors quietly.
 * FolderStates taken before and after some work feed StateDifferences, which puts the changes into
 * words.
 */
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/support/paths.h"

namespace fs = std::filesystem;

namespace {
fs::path P(const std::string& s) { return fs::path(NativePath(s)); }
}  // namespace

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The random number keeps test processes apart, and the counter keeps folders within one
    // process apart.
    const fs::path candidate =
        base / ("kelmtest-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    std::error_code ec;
    // create_directory returns false for a folder that is already there, so a name in use leads to
    // another attempt and is never shared.
    if (fs::create_directory(candidate, ec)) {
      // The closing separator lets operator/ join by plain concatenation.
      path_ = candidate.string() + static_cast<char>(fs::path::preferred_separator);
      return;
    }
  }
  throw std::runtime_error("cannot make a scratch folder");
}

TempDir::~TempDir() { RemoveTree(path_); }

// Also removes a single file: opening it as a folder fails, the loop is skipped and remove_all
// deletes it. A missing path is no error.
void RemoveTree(const std::string& path) {
  std::error_code ec;
  // Read-only entries must be made writable first on Windows.
  for (auto it = fs::recursive_directory_iterator(P(path), ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // An entry whose bits cannot be changed does not end the walk, because increment sets `ec`
    // afresh before the loop tests it.
    fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
  }
  fs::remove_all(P(path), ec);
}

// A 32-bit xorshift generator whose low byte is taken at each step. The same seed gives the same
// bytes, and a shorter pattern is the start of a longer one. With seed 0 the first state is
// 0x2B1F4D63, so the first byte is 0x63.
std::string Pattern(std::size_t size, unsigned seed) {
  std::string s(size, '\0');
  std::uint32_t x = 2463534242u ^ seed;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(P(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file that could not be opened ends here too, since writing to an unopened stream leaves it
  // failed.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(P(path), std::ios::binary);
  // A missing file and an empty one both give ""; use PathExists to tell them apart.
  if (!in) return "";
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool PathExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(P(path), ec);
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(P(path), ec);
}

// Makes missing parents too, and accepts a folder that is already there.
void MakeDirectory(const std::string& path) { fs::create_directories(P(path)); }

void SetReadOnly(const std::string& path, bool readOnly) {
  if (readOnly) {
    // Clears all three write bits, but the other branch gives back only the owner's: on POSIX,
    // mode 0664 becomes 0444 and then 0644.
    fs::permissions(P(path), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  } else {
    fs::permissions(P(path), fs::perms::owner_write, fs::perm_options::add);
  }
}

bool IsReadOnly(const std::string& path) {
  // The owner's bit alone decides, which is the one bit that both branches of SetReadOnly change.
  return (fs::status(P(path)).permissions() & fs::perms::owner_write) == fs::perms::none;
}

// A size below the present length would cut the file, so pass one at least as large.
void GrowFile(const std::string& path, std::uint64_t size) { fs::resize_file(P(path), size); }

bool MakeFileLink(const std::string& target, const std::string& link) {
  std::error_code ec;
  fs::create_symlink(P(target), P(link), ec);
  return !ec;
}

void SetWriteTime(const std::string& path, long long seconds) { SetWriteTimeMs(path, seconds * 1000); }

void SetWriteTimeMs(const std::string& path, long long milliseconds) {
#ifdef _WIN32
  // The standard library sets times on Windows to the second only: the
  // system's own call keeps every 100 ns. The origin is a second a year
  // before the first call.
  static const unsigned long long origin = [] {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // Ticks are 100 ns, so 10000000 make a second. Being static, the origin is worked out once,
    // and times set by separate calls in one process stay comparable.
    return ticks - ticks % 10000000ULL - 365ULL * 24 * 3600 * 10000000ULL;
  }();
  // A millisecond is 10000 ticks: 1500 gives the origin plus 15000000, a second and a half.
  const unsigned long long at = origin + static_cast<unsigned long long>(milliseconds) * 10000ULL;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(at & 0xFFFFFFFFu);
  time.dwHighDateTime = static_cast<DWORD>(at >> 32);
  // Backup semantics let the call open a folder as well as a file.
  HANDLE h = CreateFileW(P(path).wstring().c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const bool set = h != INVALID_HANDLE_VALUE && SetFileTime(h, nullptr, nullptr, &time);
  // Closed before the throw below, so that a failure leaks no handle.
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (!set) throw std::runtime_error("cannot set the time of " + path);
#else
  // A fixed origin well after any epoch, so that the times are valid on both
  // systems.
  static const auto origin = std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now()) -
                             std::chrono::hours(24 * 365);
  // The origin is fixed at the first call, so equal arguments give equal times within one process.
  fs::last_write_time(P(path), origin + std::chrono::milliseconds(milliseconds));
#endif
}

#ifdef _WIN32
TestPipe::TestPipe(const std::string&, const std::string& name) {
  static std::atomic<unsigned> count{0};
  // Windows pipes live in a namespace of their own, so the folder is unused, and the process id
  // and count keep names apart.
  path_ = "\\\\.\\pipe\\kelm-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(count++) + "-" + name;
  const HANDLE h = CreateNamedPipeA(path_.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  made_ = h != INVALID_HANDLE_VALUE;
  if (made_) end_ = h;
}

TestPipe::~TestPipe() {
  if (made_) CloseHandle(static_cast<HANDLE>(end_));
}
#else
// The two parts are joined as they are, so `folder` must end in a separator.
TestPipe::TestPipe(const std::string& folder, const std::string& name) : path_(folder + name) {
  if (mkfifo(path_.c_str(), 0644) != 0) return;
  // On Linux, opening a FIFO for both reading and writing returns at once and keeps both a reader
  // and a writer present, so neither kind of open waits at the other end.
  const int fd = open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  made_ = fd >= 0;
  end_ = reinterpret_cast<void*>(static_cast<std::intptr_t>(fd));
}

TestPipe::~TestPipe() {
  // `made_` decides, not `end_`, because descriptor 0 would be stored as a null pointer. The
  // FIFO's name stays in its folder.
  if (made_) close(static_cast<int>(reinterpret_cast<std::intptr_t>(end_)));
}
#endif

bool RunningUnderWine() {
#ifdef _WIN32
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  // Wine's ntdll exports this function and Windows' own does not.
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

std::string ListFolder(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(P(path), ec)) names.push_back(e.path().filename().string());
  // Directory order is unspecified; sorting lets a test compare with a fixed string such as "a.txt
  // b.txt".
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

std::map<std::string, std::string> FolderSnapshot(const std::string& path) {
  std::map<std::string, std::string> files;
  const fs::path root = P(path);
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Folders are left out, so an empty one appears only in FolderStates.
    if (!it->is_regular_file()) continue;
    std::string relative = it->path().lexically_relative(root).generic_string();
    files[relative] = ReadBytes(it->path().string());
  }
  return files;
}

void CopyTree(const std::string& from, const std::string& to) {
  const fs::path source = P(from);
  const fs::path target = P(to);
  fs::create_directory(target);
  for (auto it = fs::recursive_directory_iterator(source); it != fs::recursive_directory_iterator(); ++it) {
    // The walk gives a folder before its contents, so the parent of each copy already exists.
    const fs::path copy = target / fs::relative(it->path(), source);
    if (it->is_directory()) {
      fs::create_directory(copy);
      continue;
    }
#ifdef _WIN32
    // The system's copy keeps the attributes and the time to the 100 ns.
    if (!CopyFileA(it->path().string().c_str(), copy.string().c_str(), TRUE))
      throw std::runtime_error("cannot copy " + it->path().string());
#else
    fs::copy_file(it->path(), copy);
    // A new copy gets the present time, so the source's time is set after the copying.
    fs::last_write_time(copy, fs::last_write_time(it->path()));
#endif
  }
}

// A file's last-write time in the file system's own units. On Windows the
// system's FILETIME, read as it is: the standard library's reading goes
// through its clock, and a time far from now (a staged file dated decades
// ahead) comes back a second apart from one reading to the next.
static long long LastWriteTime(const fs::path& file) {
#ifdef _WIN32
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(file.wstring().c_str(), GetFileExInfoStandard, &data))
    throw std::runtime_error("cannot read the time of " + file.string());
  return static_cast<long long>((static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                data.ftLastWriteTime.dwLowDateTime);
#else
  return static_cast<long long>(fs::last_write_time(file).time_since_epoch().count());
#endif
}

std::map<std::string, EntryState> FolderStates(const std::string& path) {
  std::map<std::string, EntryState> entries;
  const fs::path root = P(path);
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    EntryState& e = entries[it->path().lexically_relative(root).generic_string()];
    e.folder = it->is_directory();
    // A folder keeps the default bytes, flag and time, so changes inside it do not mark the folder
    // itself as changed.
    if (!e.folder) {
      e.bytes = ReadBytes(it->path().string());
      e.readOnly = IsReadOnly(it->path().string());
      e.writeTime = LastWriteTime(it->path());
    }
  }
  return entries;
}

std::string StateDifferences(const std::map<std::string, EntryState>& before,
                             const std::map<std::string, EntryState>& after) {
  // The first pass finds entries gone or changed, the second finds new ones. Changed bytes and a
  // time moved from 5 to 9 give "a.txt: bytes time 5 -> 9".
  std::string out;
  for (const auto& [path, state] : before) {
    const auto now = after.find(path);
    if (now == after.end()) {
      out += path + ": gone\n";
    } else if (now->second != state) {
      out += path + ":";
      if (now->second.bytes != state.bytes) out += " bytes";
      if (now->second.readOnly != state.readOnly) out += " read-only flag";
      if (now->second.writeTime != state.writeTime)
        out += " time " + std::to_string(state.writeTime) + " -> " + std::to_string(now->second.writeTime);
      out += "\n";
    }
  }
  for (const auto& [path, state] : after) {
    if (!before.count(path)) out += path + ": new\n";
  }
  return out;
}

// The old folder is saved before the body changes it. Declare this after the TempDir it enters, so
// that it leaves the folder before the folder is removed.
CurrentFolder::CurrentFolder(const std::string& path) : saved_(fs::current_path().string()) {
  fs::current_path(P(path));
}

CurrentFolder::~CurrentFolder() {
  std::error_code ec;
  // The error code keeps a failed return from throwing out of the destructor.
  fs::current_path(saved_, ec);
}
