// The contract of the file layer: the effects the callers rely on. The same
// cases run against our POSIX layer and against the real Win32 API under
// Wine, so that the emulation is held to the real thing. Cases whose name
// contains ReadOnly need the system to refuse writes to read-only files;
// on Windows they run as an unprivileged user.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/fileapi.h"
#include "platform/wildcard.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/temp_dir.h"

using namespace plat;

namespace {

FILETIME WriteTimeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA d{};
  EXPECT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d)) << path;
  return d.ftLastWriteTime;
}

DWORD AttributeError(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA d{};
  SetLastError(0);
  EXPECT_FALSE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d));
  return GetLastError();
}

std::vector<std::string> Find(const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = data.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(h, &data));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

class FileLayer : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return dir_ / name; }
  TempDir dir_;
};

TEST_F(FileLayer, ReadOnlyFileRefusesDeleteAndOverwrite) {
  WriteBytes(At("dst"), "old");
  SetReadOnly(At("dst"), true);
  SetLastError(0);
  EXPECT_FALSE(DeleteFileA(At("dst").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(PathExists(At("dst")));
  EXPECT_EQ(CreateFileA(At("dst").c_str(), GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadBytes(At("dst")), "old");

  // Made normal, it can be deleted.
  EXPECT_TRUE(SetFileAttributesA(At("dst").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_FALSE(IsReadOnly(At("dst")));
  EXPECT_TRUE(DeleteFileA(At("dst").c_str()));
  EXPECT_FALSE(PathExists(At("dst")));
}

TEST_F(FileLayer, MissingFilesAndFoldersGiveTheirErrors) {
  MakeDirectory(At("sub"));
  EXPECT_EQ(AttributeError(At("nofile")), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(AttributeError(At("nodir\\file")), ERROR_PATH_NOT_FOUND);

  SetLastError(0);
  EXPECT_FALSE(DeleteFileA(At("nofile").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(DeleteFileA(At("sub").c_str()));  // a folder is not a file
  EXPECT_TRUE(IsDirectory(At("sub")));

  // A copy's source opened, its temporary file renamed into place.
  WriteBytes(At("src"), "x");
  SetLastError(0);
  EXPECT_EQ(CreateFileA(At("nofile").c_str(), GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  SetLastError(0);
  EXPECT_FALSE(MoveFileExA(At("nofile").c_str(), At("dst").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  SetLastError(0);
  EXPECT_FALSE(MoveFileExA(At("src").c_str(), At("nodir\\dst").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(ReadBytes(At("src")), "x");

  // A missing path is no error the callers look at, but it must not crash.
  EXPECT_FALSE(SetFileAttributesA(At("nofile").c_str(), FILE_ATTRIBUTE_NORMAL));
}

// A name longer than the file system takes (255) is refused as too long,
// whichever call meets it, so that no one is sent to free disk space; a
// name with a character no name may hold stays an invalid name.
TEST_F(FileLayer, ANameTooLongIsToldAsTooLong) {
  const std::string tooLong = At(std::string(300, 'n') + ".xml");
  WriteBytes(At("src"), "x");
  SetLastError(0);
  EXPECT_EQ(CreateFileA(tooLong.c_str(), GENERIC_WRITE, CREATE_NEW), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  SetLastError(0);
  EXPECT_FALSE(CreateDirectoryA(tooLong.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  SetLastError(0);
  EXPECT_FALSE(MoveFileExA(At("src").c_str(), tooLong.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  EXPECT_EQ(ReadBytes(At("src")), "x");
#ifdef _WIN32
  SetLastError(0);
  EXPECT_EQ(CreateFileA(At("a<b|c.xml").c_str(), GENERIC_WRITE, CREATE_NEW), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
#endif
}

// Times within one second, set and read back through the file layer, and
// kept by a rename (a copy's temporary file is renamed into place).
TEST_F(FileLayer, WriteTimesCompareAtFullPrecision) {
  WriteBytes(At("a"), "1");
  WriteBytes(At("b"), "2");
  SetWriteTimeMs(At("a"), 100000);
  SetWriteTimeMs(At("b"), 100100);
  const FILETIME a = WriteTimeOf(At("a")), b = WriteTimeOf(At("b"));
  EXPECT_EQ(CompareFileTime(&b, &a), 1);
  EXPECT_EQ(CompareFileTime(&a, &b), -1);
  EXPECT_EQ(CompareFileTime(&a, &a), 0);

  ASSERT_TRUE(MoveFileExA(At("b").c_str(), At("c").c_str(), MOVEFILE_REPLACE_EXISTING));
  const FILETIME c = WriteTimeOf(At("c"));
  EXPECT_EQ(CompareFileTime(&c, &b), 0);
  EXPECT_EQ(CompareFileTime(&c, &a), 1);

  // A time set through an open file is kept to the same precision.
  HANDLE h = CreateFileA(At("a").c_str(), GENERIC_WRITE, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(SetFileTime(h, &b));
  EXPECT_TRUE(CloseHandle(h));
  const FILETIME a2 = WriteTimeOf(At("a"));
  EXPECT_EQ(CompareFileTime(&a2, &b), 0);
}

TEST_F(FileLayer, FolderIsNotAFile) {
  MakeDirectory(At("sub"));
  EXPECT_EQ(CreateFileA(At("sub").c_str(), GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  WIN32_FILE_ATTRIBUTE_DATA d{};
  ASSERT_TRUE(GetFileAttributesExA(At("sub").c_str(), GetFileExInfoStandard, &d));
  EXPECT_TRUE(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Only a file on a disk opens: a pipe (a device too) is refused at once,
// for reading, for writing and for the lock alike, and never waited on.
TEST_F(FileLayer, APipeIsNotAFile) {
  struct Open {
    const char* what;
    HANDLE (*open)(const std::string& path);
  };
  const Open opens[] = {
      {"read", [](const std::string& p) { return CreateFileA(p.c_str(), GENERIC_READ, OPEN_EXISTING); }},
      {"append", [](const std::string& p) { return CreateFileA(p.c_str(), GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS); }},
      {"write", [](const std::string& p) { return CreateFileA(p.c_str(), GENERIC_WRITE, CREATE_ALWAYS); }},
      {"lock", [](const std::string& p) { return LockFileExclusive(p.c_str()); }},
      {"attributes", [](const std::string& p) { return OpenFileNoFollow(p.c_str()); }},
  };
  for (const Open& o : opens) {
    SCOPED_TRACE(o.what);
    const TestPipe pipe(dir_.path(), o.what);
    ASSERT_TRUE(pipe.made());
    SetLastError(0);
    const HANDLE h = o.open(pipe.path());
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    EXPECT_EQ(GetLastError(), ERROR_BAD_FILE_TYPE);
  }
}

#ifndef _WIN32
// A link is marked as the link it is, as Windows marks a reparse point, so
// that the restore changes nothing through it; a plain file or folder is
// not marked. A link whose target is not there is there itself.
TEST_F(FileLayer, ALinkIsMarkedAsAReparsePoint) {
  WriteBytes(At("target"), "t");
  MakeDirectory(At("folder"));
  ASSERT_EQ(symlink(At("target").c_str(), At("link").c_str()), 0);
  ASSERT_EQ(symlink(At("folder").c_str(), At("folder_link").c_str()), 0);
  ASSERT_EQ(symlink(At("nothing").c_str(), At("dangling_link").c_str()), 0);
  for (const char* name : {"link", "folder_link", "dangling_link", "target", "folder"}) {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    ASSERT_TRUE(GetFileAttributesExA(At(name).c_str(), GetFileExInfoStandard, &d)) << name;
    EXPECT_EQ((d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0, std::string(name).find("link") != std::string::npos)
        << name;
  }
}
#endif

// The calls that set a file's attributes, time and permission bits act on
// the file at the path, never on a link's target: a link there is refused
// and its target keeps its bytes, attributes and time.
TEST_F(FileLayer, CallsThatDoNotFollowALinkLeaveItsTargetAsItIs) {
  WriteBytes(At("target"), "target bytes");
  SetWriteTimeMs(At("target"), 100000);
  const FILETIME targetTime = WriteTimeOf(At("target"));
  if (!MakeFileLink(At("target"), At("link"))) GTEST_SKIP() << "this system makes no symbolic links here";
  SetLastError(0);
  EXPECT_EQ(OpenFileNoFollow(At("link").c_str()), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_STOPPED_ON_SYMLINK);
  EXPECT_EQ(ReadBytes(At("target")), "target bytes");
  EXPECT_FALSE(IsReadOnly(At("target")));
  const FILETIME after = WriteTimeOf(At("target"));
  EXPECT_EQ(CompareFileTime(&after, &targetTime), 0);
}

// A file opens for its attributes whether read-only or not, and takes
// them, its time and (POSIX) its permission bits through the handle, its
// bytes untouched; a folder and a missing file do not open.
TEST_F(FileLayer, AFileOpenedForItsAttributesTakesThemAndItsTime) {
  WriteBytes(At("a"), "bytes");
  WriteBytes(At("b"), "other");
  SetWriteTimeMs(At("b"), 200000);
  const FILETIME time = WriteTimeOf(At("b"));
  HANDLE h = OpenFileNoFollow(At("a").c_str());
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(SetFileTime(h, &time));
  EXPECT_TRUE(SetFileAttributesByHandle(h, FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_TRUE(IsReadOnly(At("a")));
  const FILETIME set = WriteTimeOf(At("a"));
  EXPECT_EQ(CompareFileTime(&set, &time), 0);

  h = OpenFileNoFollow(At("a").c_str());
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << "a read-only file opens for its attributes";
  EXPECT_TRUE(SetFileAttributesByHandle(h, 0));
  DWORD mode = 0;
#ifdef _WIN32
  EXPECT_FALSE(SetFileModeByHandle(h, 0640));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
  EXPECT_FALSE(GetFileMode(At("a").c_str(), &mode));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
#else
  EXPECT_TRUE(SetFileModeByHandle(h, 0640));
  EXPECT_TRUE(GetFileMode(At("a").c_str(), &mode));
  EXPECT_EQ(mode, 0640u);
#endif
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(IsReadOnly(At("a")));
  EXPECT_EQ(ReadBytes(At("a")), "bytes");

  MakeDirectory(At("sub"));
  SetLastError(0);
  EXPECT_EQ(OpenFileNoFollow(At("sub").c_str()), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  SetLastError(0);
  EXPECT_EQ(OpenFileNoFollow(At("missing").c_str()), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// A file rewritten at the same size with its last-write time put back
// still shows by its change time.
TEST_F(FileLayer, AFileRewrittenWithItsTimePutBackShowsByItsChangeTime) {
  WriteBytes(At("a"), "first");
  SetWriteTimeMs(At("a"), 100000);
  FILETIME before{}, after{};
  ASSERT_TRUE(GetFileChangeTime(At("a").c_str(), &before));
  Sleep(50);  // past the file system's clock tick
  WriteBytes(At("a"), "other");
  SetWriteTimeMs(At("a"), 100000);
  ASSERT_TRUE(GetFileChangeTime(At("a").c_str(), &after));
  EXPECT_NE(CompareFileTime(&after, &before), 0);
  SetLastError(0);
  EXPECT_FALSE(GetFileChangeTime(At("missing").c_str(), &after));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileLayer, SeparatorsMayRepeatAndMix) {
  MakeDirectory(At("sub"));
  WriteBytes(At("sub/file.txt"), "x");
  const FILETIME expected = WriteTimeOf(At("sub\\file.txt"));
  for (const std::string& p : {At("sub\\\\file.txt"), At("sub/file.txt"), At("sub\\file.txt")}) {
    const FILETIME t = WriteTimeOf(p);
    EXPECT_EQ(CompareFileTime(&t, &expected), 0) << p;
  }
  HANDLE h = CreateFileA(At("sub\\\\new.txt").c_str(), GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_TRUE(MoveFileExA(At("sub\\\\file.txt").c_str(), At("sub//moved.txt").c_str(), 0));
  EXPECT_EQ(ListFolder(At("sub")), "moved.txt new.txt");
  EXPECT_EQ(ReadBytes(At("sub/moved.txt")), "x");
}

// Full paths compare with either separator: Windows writes '\' throughout,
// our layer keeps each separator as it was written.
std::string Separated(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string FullPathOf(const std::string& path) {
  char buffer[1024];
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
  EXPECT_GT(n, 0u) << path;
  EXPECT_LT(n, sizeof buffer) << path;
  return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

std::string CurrentFolderOf() {
  char buffer[1024];
  const DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
  EXPECT_GT(n, 0u);
  EXPECT_LT(n, sizeof buffer);
  return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

// A relative path resolves against the current folder, without looking at
// the disk; an absolute one stays; "." and ".." are resolved, and a run of
// separators is one.
TEST_F(FileLayer, FullPathsResolveAgainstTheCurrentFolder) {
  MakeDirectory(At("sub"));
  const std::string folder = dir_.path();  // ends in a separator
  CurrentFolder here(At("sub"));
  EXPECT_EQ(Separated(CurrentFolderOf()), Separated(At("sub")));
  struct Case {
    const char* path;
    std::string full;
  };
  const Case cases[] = {
      {"a.fil", At("sub\\a.fil")},
      {"missing\\a.fil", At("sub\\missing\\a.fil")},
      {"lists\\LC\\", At("sub\\lists\\LC\\")},
      {"libs\\\\ml_lib32.fil", At("sub\\libs\\ml_lib32.fil")},
      {".\\a.fil", At("sub\\a.fil")},
      {"..\\a.fil", At("a.fil")},
      {"x\\..\\..\\sub\\.\\a.fil", At("sub\\a.fil")},
      {"..", folder.substr(0, folder.size() - 1)},
  };
  for (const Case& c : cases) EXPECT_EQ(Separated(FullPathOf(c.path)), Separated(c.full)) << c.path;
  for (const std::string& absolute : {At("a.fil"), At("sub\\a.fil"), At("sub\\")})
    EXPECT_EQ(Separated(FullPathOf(absolute)), Separated(absolute));
}

// The buffer: the length written when the path fits with its null, else the
// size it needs and nothing written; the file part is the last name.
TEST_F(FileLayer, FullPathAndCurrentFolderTellTheSizeTheyNeed) {
  CurrentFolder here(dir_.path());
  const std::string full = FullPathOf("name.fil");
  ASSERT_FALSE(full.empty());
  const DWORD size = static_cast<DWORD>(full.size());
  std::vector<char> buffer(full.size() + 1, '#');
  EXPECT_EQ(GetFullPathNameA("name.fil", size, buffer.data(), nullptr), size + 1);
  EXPECT_EQ(buffer[0], '#');
  char* filePart = nullptr;
  ASSERT_EQ(GetFullPathNameA("name.fil", size + 1, buffer.data(), &filePart), size);
  EXPECT_EQ(std::string(buffer.data()), full);
  ASSERT_NE(filePart, nullptr);
  EXPECT_EQ(std::string(filePart), "name.fil");
  filePart = buffer.data();
  ASSERT_GT(GetFullPathNameA("sub\\", size + 1, buffer.data(), &filePart), 0u);
  EXPECT_EQ(filePart, nullptr);

  const std::string current = CurrentFolderOf();
  ASSERT_FALSE(current.empty());
  const DWORD length = static_cast<DWORD>(current.size());
  EXPECT_EQ(GetCurrentDirectoryA(length, buffer.data()), length + 1);
  std::vector<char> exact(current.size() + 1);
  EXPECT_EQ(GetCurrentDirectoryA(length + 1, exact.data()), length);
  EXPECT_EQ(std::string(exact.data()), current);
}

// The machine's name, handed back as every text is: the size it needs when
// the buffer is short, its length when it fits.
TEST_F(FileLayer, ComputerNameIsTheMachines) {
  char buffer[512] = {};
  const DWORD length = GetComputerNameA(sizeof buffer, buffer);
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, sizeof buffer);
  const std::string name(buffer, length);
  EXPECT_EQ(name.find('\0'), std::string::npos);
  std::vector<char> shortBuffer(length);
  EXPECT_EQ(GetComputerNameA(length, shortBuffer.data()), length + 1);
  std::vector<char> exact(length + 1);
  ASSERT_EQ(GetComputerNameA(length + 1, exact.data()), length);
  EXPECT_EQ(std::string(exact.data()), name);
}

TEST_F(FileLayer, NamesResolveWithoutRegardToCase) {
  MakeDirectory(At("Data"));
  WriteBytes(At("Data/Gen_DB32.fil"), "old");
  WriteBytes(At("new"), "new");
  WIN32_FILE_ATTRIBUTE_DATA d{};
  EXPECT_TRUE(GetFileAttributesExA(At("DATA\\GEN_db32.FIL").c_str(), GetFileExInfoStandard, &d));
  HANDLE h = CreateFileA(At("data\\gen_DB32.fil").c_str(), GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(h));

  // A rename onto another case of an existing name replaces that file: one
  // file is left, whichever case its name then has.
  EXPECT_TRUE(MoveFileExA(At("new").c_str(), At("DATA\\gen_db32.FIL").c_str(), MOVEFILE_REPLACE_EXISTING));
  const std::string left = ListFolder(At("Data"));
  std::string folded = left;
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(folded, "gen_db32.fil");
  EXPECT_EQ(ReadBytes(At("Data/" + left)), "new");
  EXPECT_TRUE(DeleteFileA(At("data\\GEN_DB32.fil").c_str()));
  EXPECT_EQ(ListFolder(At("Data")), "");
}

TEST_F(FileLayer, FindMatchesPatternsWithoutRegardToCase) {
  MakeDirectory(At("s"));
  for (const char* n : {"beams.asc", "COLS.ASC", "readme.txt", "noext", "steel_2d.def", "beam2d.def"})
    WriteBytes(At(std::string("s/") + n), "x");
  MakeDirectory(At("s/sub"));
  using V = std::vector<std::string>;
  EXPECT_EQ(Find(At("s\\*.asc")), (V{"COLS.ASC", "beams.asc"}));
  EXPECT_EQ(Find(At("s\\*_2d*.def")), (V{"steel_2d.def"}));
  EXPECT_EQ(Find(At("s\\*.*")), (V{"COLS.ASC", "beam2d.def", "beams.asc", "noext", "readme.txt", "steel_2d.def", "sub"}));
  EXPECT_EQ(Find(At("s\\b?am*.*")), (V{"beam2d.def", "beams.asc"}));
  EXPECT_EQ(Find(At("s\\*.xml")), V{});
  EXPECT_EQ(Find(At("nodir\\*.*")), V{});
  // A plain path finds that one entry: the existence test of a folder.
  EXPECT_EQ(Find(At("S")).size(), 1u);
  EXPECT_EQ(Find(At("s\\SUB")).size(), 1u);
  EXPECT_EQ(Find(At("missing")).size(), 0u);
}

TEST_F(FileLayer, FoldersAreCreatedOneLevelAndRemovedOnlyWhenEmpty) {
  EXPECT_FALSE(CreateDirectoryA(At("a\\b").c_str(), nullptr));
  EXPECT_FALSE(PathExists(At("a")));
  EXPECT_TRUE(CreateDirectoryA(At("a").c_str(), nullptr));
  EXPECT_TRUE(IsDirectory(At("a")));
  SetLastError(0);
  EXPECT_FALSE(CreateDirectoryA(At("a").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  WriteBytes(At("a/f"), "x");
  EXPECT_FALSE(RemoveDirectoryA(At("a").c_str()));
  EXPECT_TRUE(IsDirectory(At("a")));
  EXPECT_TRUE(DeleteFileA(At("a\\f").c_str()));
  EXPECT_TRUE(RemoveDirectoryA(At("a\\").c_str()));
  EXPECT_FALSE(PathExists(At("a")));
}

TEST_F(FileLayer, StreamsReadWriteAndRefuseToCreateOverExisting) {
  HANDLE h = CreateFileA(At("f").c_str(), GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "hello", 5, &n));
  EXPECT_EQ(n, 5u);
  EXPECT_TRUE(FlushFileBuffers(h));
  EXPECT_TRUE(CloseHandle(h));
  SetLastError(0);
  EXPECT_EQ(CreateFileA(At("f").c_str(), GENERIC_WRITE, CREATE_NEW), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);

  h = CreateFileA(At("f").c_str(), GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buf[16];
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n));
  EXPECT_EQ(std::string(buf, n), "hello");
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n));
  EXPECT_EQ(n, 0u);  // the end
  EXPECT_TRUE(CloseHandle(h));
}

// The run's log is appended to in place: opened as it is, or created.
TEST_F(FileLayer, OpenAlwaysCreatesOrOpensWithoutTruncatingAndWritesAtTheEnd) {
  HANDLE h = CreateFileA(At("log").c_str(), GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::int64_t size = -1;
  EXPECT_TRUE(SetFilePointerEx(h, 0, &size, FILE_END));
  EXPECT_EQ(size, 0);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "one\r\n", 5, &n));
  EXPECT_TRUE(CloseHandle(h));

  // Opened again (by another case of its name): the bytes stay, the last
  // one can be read, and a write lands at the end.
  h = CreateFileA(At("LOG").c_str(), GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(SetFilePointerEx(h, 0, &size, FILE_END));
  EXPECT_EQ(size, 5);
  char last = 0;
  EXPECT_TRUE(SetFilePointerEx(h, -1, nullptr, FILE_END));
  EXPECT_TRUE(ReadFile(h, &last, 1, &n));
  EXPECT_EQ(last, '\n');
  EXPECT_TRUE(WriteFile(h, "two", 3, &n));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(ReadBytes(At("log")), "one\r\ntwo");
  EXPECT_EQ(ListFolder(dir_.path()), "log");

  SetLastError(0);
  EXPECT_EQ(CreateFileA(At("none\\log").c_str(), GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FileLayer, ReadOnlyFileRefusesAnOpenForAppending) {
  WriteBytes(At("log"), "kept");
  SetReadOnly(At("log"), true);
  SetLastError(0);
  EXPECT_EQ(CreateFileA(At("log").c_str(), GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadBytes(At("log")), "kept");
  SetReadOnly(At("log"), false);
}

// The local time agrees with the C library's, to the minute or so that may
// pass between the two readings; the count of milliseconds never goes back.
TEST(Clock, GivesTheLocalTimeAndACountThatDoesNotGoBack) {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  const std::time_t now = std::time(nullptr);
  const std::tm* c = std::localtime(&now);
  ASSERT_NE(c, nullptr);
  EXPECT_GE(t.wMonth, 1);
  EXPECT_LE(t.wMonth, 12);
  EXPECT_LT(t.wMilliseconds, 1000);
  auto minutes = [](long y, long mo, long d, long h, long mi) {
    // Days from a civil date (proleptic Gregorian), then minutes.
    y -= mo <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return (days * 24 + h) * 60 + mi;
  };
  const long ours = minutes(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
  const long theirs = minutes(c->tm_year + 1900, c->tm_mon + 1, c->tm_mday, c->tm_hour, c->tm_min);
  EXPECT_LE(std::labs(ours - theirs), 2);

  const DWORD a = GetTickCount();
  const DWORD b = GetTickCount();
  EXPECT_LT(static_cast<DWORD>(b - a), 0x80000000u);
}

TEST_F(FileLayer, MoveReplacesOnlyWhenAsked) {
  WriteBytes(At("a"), "A");
  WriteBytes(At("b"), "B");
  EXPECT_FALSE(MoveFileExA(At("a").c_str(), At("b").c_str(), 0));
  EXPECT_EQ(ReadBytes(At("b")), "B");
  EXPECT_TRUE(MoveFileExA(At("a").c_str(), At("b").c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  EXPECT_EQ(ReadBytes(At("b")), "A");
  EXPECT_FALSE(PathExists(At("a")));
}

// A rename that may replace its destination is still refused by a
// read-only one: both files stay as they were.
TEST_F(FileLayer, ReadOnlyDestinationRefusesAMoveThatMayReplaceIt) {
  // Windows refuses this move; Wine (8.0) lets it replace the file, so only
  // Windows itself and our layer are held to it.
  if (RunningUnderWine()) GTEST_SKIP() << "Wine replaces a read-only destination";
  WriteBytes(At("new"), "new");
  WriteBytes(At("dst"), "old");
  SetReadOnly(At("dst"), true);
  SetLastError(0);
  EXPECT_FALSE(MoveFileExA(At("new").c_str(), At("dst").c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadBytes(At("dst")), "old");
  EXPECT_TRUE(IsReadOnly(At("dst")));
  EXPECT_EQ(ReadBytes(At("new")), "new");
  EXPECT_EQ(ListFolder(dir_.path()), "dst new");

  // Made normal, it is replaced.
  EXPECT_TRUE(SetFileAttributesA(At("dst").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(MoveFileExA(At("new").c_str(), At("dst").c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  EXPECT_EQ(ReadBytes(At("dst")), "new");
  EXPECT_EQ(ListFolder(dir_.path()), "dst");
}

// A pre-run copy kept as a second name of the file: the name keeps the
// bytes it was given when a new file is renamed over the original's name,
// as the run replaces a file.
TEST_F(FileLayer, ALinkSharesTheBytesAndKeepsThemWhenTheFileIsReplaced) {
  MakeDirectory(At("db"));
  WriteBytes(At("db/gen_db32.fil"), "old bytes");
  ASSERT_TRUE(CreateHardLinkA(At("db\\gen_db32.lnk").c_str(), At("DB\\GEN_DB32.FIL").c_str()));
  EXPECT_EQ(ReadBytes(At("db/gen_db32.lnk")), "old bytes");

  // One file under two names: a write through one shows through the other.
  HANDLE h = CreateFileA(At("db\\gen_db32.fil").c_str(), GENERIC_WRITE, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "OLD", 3, &n));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(ReadBytes(At("db/gen_db32.lnk")), "OLD bytes");

  WriteBytes(At("db/new.tmp"), "new bytes");
  ASSERT_TRUE(MoveFileExA(At("db\\new.tmp").c_str(), At("db\\gen_db32.fil").c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  EXPECT_TRUE(FlushFolder(At("db").c_str()));
  EXPECT_EQ(ReadBytes(At("db/gen_db32.fil")), "new bytes");
  EXPECT_EQ(ReadBytes(At("db/gen_db32.lnk")), "OLD bytes");
  EXPECT_EQ(ListFolder(At("db")), "gen_db32.fil gen_db32.lnk");

  // Either name goes on its own.
  EXPECT_TRUE(DeleteFileA(At("db\\gen_db32.fil").c_str()));
  EXPECT_EQ(ReadBytes(At("db/gen_db32.lnk")), "OLD bytes");
}

// A link is refused without touching either name.
TEST_F(FileLayer, ALinkIsRefusedOverATakenNameAndFromAMissingFile) {
  MakeDirectory(At("db"));
  WriteBytes(At("db/a.fil"), "a");
  WriteBytes(At("db/taken.lnk"), "taken");
  const struct {
    const char* newName;
    const char* existing;
    DWORD error;
  } cases[] = {
      {"db\\taken.lnk", "db\\a.fil", ERROR_ALREADY_EXISTS},
      {"db\\TAKEN.LNK", "db\\a.fil", ERROR_ALREADY_EXISTS},
      {"db\\new.lnk", "db\\missing.fil", ERROR_FILE_NOT_FOUND},
      {"db\\new.lnk", "nodir\\a.fil", ERROR_PATH_NOT_FOUND},
      {"nodir\\new.lnk", "db\\a.fil", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.newName) + " to " + c.existing);
    SetLastError(0);
    EXPECT_FALSE(CreateHardLinkA(At(c.newName).c_str(), At(c.existing).c_str()));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(ListFolder(dir_.path()), "db");
    EXPECT_EQ(ListFolder(At("db")), "a.fil taken.lnk");
    EXPECT_EQ(ReadBytes(At("db/taken.lnk")), "taken");
  }
}

// A backup may be read-only; its link is too, as it is the same file.
TEST_F(FileLayer, ALinkToAReadOnlyFileIsAllowed) {
  WriteBytes(At("a.fil"), "kept");
  SetReadOnly(At("a.fil"), true);
  EXPECT_TRUE(CreateHardLinkA(At("a.lnk").c_str(), At("a.fil").c_str()));
  EXPECT_EQ(ReadBytes(At("a.lnk")), "kept");
  EXPECT_TRUE(IsReadOnly(At("a.lnk")));
  SetReadOnly(At("a.fil"), false);
}

// A file's attributes, times and permission bits belong to every name it
// has: how many is told by its path and by an open handle, and a folder
// counts as one.
TEST_F(FileLayer, AFileTellsHowManyNamesItHas) {
  WriteBytes(At("a.fil"), "shared");
  DWORD links = 0;
  ASSERT_TRUE(GetFileLinkCount(At("A.FIL").c_str(), &links)) << GetLastError();
  EXPECT_EQ(links, 1u);
  ASSERT_TRUE(CreateHardLinkA(At("b.lnk").c_str(), At("a.fil").c_str()));
  ASSERT_TRUE(GetFileLinkCount(At("b.lnk").c_str(), &links)) << GetLastError();
  EXPECT_EQ(links, 2u);
  HANDLE h = OpenFileNoFollow(At("a.fil").c_str());
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  links = 0;
  EXPECT_TRUE(GetFileLinkCountByHandle(h, &links)) << GetLastError();
  EXPECT_EQ(links, 2u);
  EXPECT_TRUE(CloseHandle(h));
  MakeDirectory(At("sub"));
  MakeDirectory(At("sub/inner"));
  ASSERT_TRUE(GetFileLinkCount(At("sub").c_str(), &links)) << GetLastError();
  EXPECT_EQ(links, 1u);
  SetLastError(0);
  EXPECT_FALSE(GetFileLinkCount(At("missing").c_str(), &links));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// A folder made for the program alone (the runs folder, a run folder) can
// be written by no one but its maker and the administrators, and so can one
// made in it; a folder's other writers are named (on POSIX: its group and
// everyone else, by their write bits, whatever the umask).
TEST_F(FileLayer, AFolderMadeForTheProgramAloneHasNoOtherWriters) {
#ifndef _WIN32
  const mode_t umaskBefore = umask(0);
#endif
  OWN_FOLDER_RIGHTS rights{0};
  ASSERT_TRUE(CreateDirectoryA(At("runs").c_str(), &rights)) << GetLastError();
  ASSERT_TRUE(CreateDirectoryA(At("runs\\000001-20261217-091402").c_str(), &rights)) << GetLastError();
  ASSERT_TRUE(CreateDirectoryA(At("plain").c_str(), nullptr)) << GetLastError();
#ifndef _WIN32
  umask(umaskBefore);
#endif
  SetLastError(0);
  EXPECT_FALSE(CreateDirectoryA(At("runs").c_str(), &rights));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  char names[256];
  for (const char* folder : {"runs", "RUNS\\000001-20261217-091402\\"}) {
    std::snprintf(names, sizeof names, "unset");
    EXPECT_TRUE(GetFolderOtherWriters(At(folder).c_str(), dir_.path().c_str(), names, sizeof names))
        << folder << " " << GetLastError();
    EXPECT_STREQ(names, "") << folder;
  }
  // Files made in it are the program's to write, and readable.
  WriteBytes(At("runs/000001-20261217-091402/journal"), "entries");
  EXPECT_EQ(ReadBytes(At("runs/000001-20261217-091402/journal")), "entries");
  WriteBytes(At("file"), "x");
  SetLastError(0);
  EXPECT_FALSE(GetFolderOtherWriters(At("file").c_str(), dir_.path().c_str(), names, sizeof names));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
#ifndef _WIN32
  // A folder made with a umask of 0 lets everyone write it: named, as its
  // group is when only the group may.
  struct stat st;
  ASSERT_EQ(stat(At("plain").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0777u);
  ASSERT_TRUE(GetFolderOtherWriters(At("plain").c_str(), dir_.path().c_str(), names, sizeof names));
  EXPECT_NE(std::string(names).find("group "), std::string::npos) << names;
  EXPECT_NE(std::string(names).find("everyone"), std::string::npos) << names;
  ASSERT_EQ(chmod(At("plain").c_str(), 0775), 0);
  ASSERT_TRUE(GetFolderOtherWriters(At("plain").c_str(), dir_.path().c_str(), names, sizeof names));
  EXPECT_EQ(std::string(names).rfind("group ", 0), 0u) << names;
  EXPECT_EQ(std::string(names).find("everyone"), std::string::npos) << names;
  // A folder of the same owner as the program folder, 0755: no one else.
  ASSERT_EQ(chmod(At("plain").c_str(), 0755), 0);
  ASSERT_TRUE(GetFolderOtherWriters(At("plain").c_str(), dir_.path().c_str(), names, sizeof names));
  EXPECT_STREQ(names, "");
  // Cut to fit.
  ASSERT_EQ(chmod(At("plain").c_str(), 0777), 0);
  ASSERT_TRUE(GetFolderOtherWriters(At("plain").c_str(), dir_.path().c_str(), names, 4));
  EXPECT_EQ(std::string(names).size(), 3u);
#endif
}

TEST_F(FileLayer, AFolderCanBeFlushed) {
  MakeDirectory(At("sub"));
  WriteBytes(At("sub/f"), "x");
  for (const std::string& folder : {At("sub"), At("SUB\\"), dir_.path()}) {
    SetLastError(0);
    EXPECT_TRUE(FlushFolder(folder.c_str())) << folder << " " << GetLastError();
  }
}

// The lock that keeps two programs from working on the same files: one
// holder at a time, whether the other tries from this process or another.
TEST_F(FileLayer, AnExclusiveLockHasOneHolderUntilItIsClosed) {
  WriteBytes(At("kelm.lock"), "left by an earlier holder");
  HANDLE first = LockFileExclusive(At("KELM.LOCK").c_str());
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  SetLastError(0);
  EXPECT_EQ(LockFileExclusive(At("kelm.lock").c_str()), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_EQ(ReadBytes(At("kelm.lock")), "left by an earlier holder");  // never truncated

  HANDLE second = LockFileExclusive(At("kelm.lock").c_str());
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(second));

  // A missing file is created; a missing folder is an error.
  HANDLE created = LockFileExclusive(At("new.lock").c_str());
  ASSERT_NE(created, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(created));
  EXPECT_EQ(ListFolder(dir_.path()), "kelm.lock new.lock");
  SetLastError(0);
  EXPECT_EQ(LockFileExclusive(At("nodir\\x.lock").c_str()), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// What tells one folder from another: the same folder under any spelling of
// its name and after a rename keeps its identity; another folder, a copy of
// it among them, has its own.
TEST_F(FileLayer, AFolderKeepsItsIdentityWhenRenamedAndACopyHasItsOwn) {
  MakeDirectory(At("inst"));
  WriteBytes(At("inst/f"), "x");
  FOLDER_IDENTITY inst{}, seen{};
  ASSERT_TRUE(GetFolderIdentity(At("inst").c_str(), &inst)) << GetLastError();
  ASSERT_TRUE(GetFolderIdentity(At("INST").c_str(), &seen)) << GetLastError();
  EXPECT_TRUE(seen.volume == inst.volume && seen.index == inst.index);

  CopyTree(At("inst"), At("copy"));
  ASSERT_TRUE(GetFolderIdentity(At("copy").c_str(), &seen)) << GetLastError();
  EXPECT_FALSE(seen.volume == inst.volume && seen.index == inst.index);

  ASSERT_EQ(std::rename(At("inst").c_str(), At("renamed").c_str()), 0);
  ASSERT_TRUE(GetFolderIdentity(At("renamed").c_str(), &seen)) << GetLastError();
  EXPECT_TRUE(seen.volume == inst.volume && seen.index == inst.index);

  struct Case {
    const char* path;
    DWORD error;
  } cases[] = {
      {"inst", ERROR_FILE_NOT_FOUND},
      {"inst\\sub", ERROR_PATH_NOT_FOUND},
      {"renamed\\f", ERROR_DIRECTORY},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(GetFolderIdentity(At(c.path).c_str(), &seen)) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
}

// A held folder: known by its identity, walked one name at a time without
// following a link, and named by a path that leads to it alone while it is
// held. On Windows it cannot be renamed meanwhile; elsewhere a rename, and a
// link put at its old name, leave its held path leading to it.
TEST_F(FileLayer, AHeldFolderIsWalkedWithoutLinksAndItsPathLeadsToItAlone) {
  MakeDirectory(At("inst/Wood"));
  WriteBytes(At("inst/f"), "x");
  MakeDirectory(At("other"));
  const HANDLE inst = OpenFolder(At("inst").c_str());
  ASSERT_NE(inst, INVALID_HANDLE_VALUE) << GetLastError();
  FOLDER_IDENTITY held{}, named{};
  ASSERT_TRUE(GetHeldFolderIdentity(inst, &held)) << GetLastError();
  ASSERT_TRUE(GetFolderIdentity(At("inst").c_str(), &named));
  EXPECT_TRUE(held.volume == named.volume && held.index == named.index);

  const HANDLE wood = OpenFolderIn(inst, "WOOD");  // names match as every call matches them
  ASSERT_NE(wood, INVALID_HANDLE_VALUE) << GetLastError();
  ASSERT_TRUE(GetHeldFolderIdentity(wood, &held));
  ASSERT_TRUE(GetFolderIdentity(At("inst/Wood").c_str(), &named));
  EXPECT_TRUE(held.volume == named.volume && held.index == named.index);
  EXPECT_TRUE(CloseFolder(wood));
  struct Case {
    const char* name;
    DWORD error;
  } cases[] = {{"f", ERROR_DIRECTORY}, {"none", ERROR_FILE_NOT_FOUND}, {"..", ERROR_INVALID_NAME},
               {"Wood\\x", ERROR_INVALID_NAME}};
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(OpenFolderIn(inst, c.name), INVALID_HANDLE_VALUE) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  SetLastError(0);
  EXPECT_EQ(OpenFolder(At("inst/f").c_str()), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);

  char buffer[4096];
  const DWORD n = GetHeldFolderPath(inst, sizeof buffer, buffer);
  ASSERT_TRUE(n > 0 && n < sizeof buffer) << GetLastError();
  const std::string heldPath(buffer, n);
#ifdef _WIN32
  // Windows refuses to rename a folder held without delete sharing (as it
  // refuses for a program's current folder); Wine (8.0) does not.
  if (!RunningUnderWine()) {
    EXPECT_FALSE(MoveFileExA(At("inst").c_str(), At("moved").c_str(), 0)) << "a held folder was renamed";
  }
#else
  ASSERT_EQ(std::rename(At("inst").c_str(), At("moved").c_str()), 0);
  ASSERT_EQ(symlink(At("other").c_str(), At("inst").c_str()), 0);
  const HANDLE top = OpenFolder(dir_.path().c_str());
  ASSERT_NE(top, INVALID_HANDLE_VALUE);
  SetLastError(0);
  EXPECT_EQ(OpenFolderIn(top, "inst"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_STOPPED_ON_SYMLINK);
  EXPECT_TRUE(CloseFolder(top));
#endif
  WriteBytes(heldPath + "/g", "written through the held path");
  EXPECT_TRUE(CloseFolder(inst));
  EXPECT_EQ(ReadBytes(At(PathExists(At("moved/g")) ? "moved/g" : "inst/g")), "written through the held path");
  EXPECT_FALSE(PathExists(At("other/g")));
}

TEST(Wildcard, MatchesAsWindowsSearchesDo) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.asc", "beams.asc", true},   {"*.asc", "BEAMS.ASC", true},     {"*.asc", "beams.ascx", false},
      {"*.*", "noext", true},         {"*.*", "a.b.c", true},           {"*_2d*.def", "beam_2d_metric.def", true},
      {"*_2d*.def", "beam2d.def", false}, {"*_2d*.def", "beam_2d.txt", false}, {"*_2d*.def", "a_2d.defx", false},
      {"?", "a", true},               {"?", "ab", false},               {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbYcZ", false},     {"", "", true},                   {"*", "", true},
      {"x.*", "x", true},             {"\xe4*", "\xe4x", true},
  };
  for (const Case& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(FileLayer, FaultInjectionFailsTheNthCall) {
  WriteBytes(At("f1"), "x");
  WriteBytes(At("f2"), "x");
  WriteBytes(At("f3"), "x");
  FaultFileOps faults;
  faults.FailAt(2, FaultFileOps::Mode::kOnce, ERROR_DISK_FULL);
  EXPECT_TRUE(CreateDirectoryA(At("d1").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA(At("d2").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_TRUE(CreateDirectoryA(At("d3").c_str(), nullptr));
  EXPECT_EQ(faults.calls(), 3);
  EXPECT_EQ(faults.faults(), 1);
  EXPECT_EQ(ListFolder(dir_.path()), "d1 d3 f1 f2 f3");

  // From a given call on, by operation.
  faults.FailOperation("DeleteFileA", 2, FaultFileOps::Mode::kFromThenOn);
  EXPECT_TRUE(DeleteFileA(At("f1").c_str()));
  EXPECT_FALSE(DeleteFileA(At("f2").c_str()));
  EXPECT_FALSE(DeleteFileA(At("f3").c_str()));
  EXPECT_TRUE(CreateDirectoryA(At("d4").c_str(), nullptr));
  EXPECT_EQ(ListFolder(dir_.path()), "d1 d3 d4 f2 f3");
}

}  // namespace
