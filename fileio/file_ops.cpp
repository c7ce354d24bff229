/*
 * Answers questions about a path through the platform layer and changes nothing there. Inspect
 * gathers the facts from one attribute query and then tries to open a file for reading; Probe
 * passes on part of its result, while the other path queries make one platform call each. No state
 * is kept between calls, so an answer can be out of date by the time a caller acts on it.
 */
#include "fileio/file_ops.h"

#include "fileio/system_time.h"
#include "platform/fileapi.h"

// The masks below apply kKeptAttributes straight to the platform's bits, so a constant that
// differed would keep the wrong attributes; the build stops instead.
static_assert(kAttributeReadOnly == plat::FILE_ATTRIBUTE_READONLY && kAttributeHidden == plat::FILE_ATTRIBUTE_HIDDEN &&
                  kAttributeSystem == plat::FILE_ATTRIBUTE_SYSTEM && kAttributeArchive == plat::FILE_ATTRIBUTE_ARCHIVE,
              "the kept attributes are the file layer's");

FileFacts Inspect(const std::string& path) {
  FileFacts facts;
  plat::WIN32_FILE_ATTRIBUTE_DATA data;
  if (!plat::GetFileAttributesExA(path.c_str(), plat::GetFileExInfoStandard, &data)) {
    const plat::DWORD code = plat::GetLastError();
    // A failed query that leaves a zero code is reported as access denied.
    facts.error = ErrorFromCode(code ? code : plat::ERROR_ACCESS_DENIED);
    facts.presence = facts.error.notThere() ? Presence::kMissing : Presence::kUnreadable;
    return facts;
  }
  facts.lastWrite = StampOf(data.ftLastWriteTime);
  facts.readOnly = (data.dwFileAttributes & plat::FILE_ATTRIBUTE_READONLY) != 0;
  facts.attributes = data.dwFileAttributes & kKeptAttributes;
  facts.link = (data.dwFileAttributes & plat::FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 5 give 4294967301.
  facts.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  if (data.dwFileAttributes & plat::FILE_ATTRIBUTE_DIRECTORY) {
    facts.presence = Presence::kFolder;
    facts.error = NotAFileError();
    return facts;
  }
  // Attributes can be readable where the content is not, so only a successful open makes this
  // kFile. On failure the facts gathered above stay filled in.
  const plat::HANDLE h = plat::CreateFileA(path.c_str(), plat::GENERIC_READ, plat::OPEN_EXISTING);
  if (h == plat::INVALID_HANDLE_VALUE) {
    const plat::DWORD code = plat::GetLastError();
    facts.presence = Presence::kUnreadable;
    facts.error = ErrorFromCode(code ? code : plat::ERROR_ACCESS_DENIED);
    return facts;
  }
  plat::CloseHandle(h);
  facts.presence = Presence::kFile;
  return facts;
}

Presence Probe(const std::string& path, FileError* error) {
  const FileFacts facts = Inspect(path);
  if (error) *error = facts.error;
  return facts.presence;
}

bool IsLinkAt(const std::string& path) {
  plat::WIN32_FILE_ATTRIBUTE_DATA data;
  return plat::GetFileAttributesExA(path.c_str(), plat::GetFileExInfoStandard, &data) &&
         (data.dwFileAttributes & plat::FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// On false, `attributes` is left as it was.
bool FileAttributesOf(const std::string& path, std::uint32_t* attributes) {
  plat::WIN32_FILE_ATTRIBUTE_DATA data;
  if (!plat::GetFileAttributesExA(path.c_str(), plat::GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & plat::FILE_ATTRIBUTE_DIRECTORY) != 0)
    return false;
  *attributes = data.dwFileAttributes & kKeptAttributes;
  return true;
}

std::optional<FileTimeStamp> ChangeTimeOf(const std::string& path) {
  plat::FILETIME time;
  if (!plat::GetFileChangeTime(path.c_str(), &time)) return std::nullopt;
  return StampOf(time);
}

bool ReadFileMode(const std::string& path, std::optional<std::uint32_t>* mode, FileError* error) {
  mode->reset();
  plat::DWORD bits = 0;
  if (plat::GetFileMode(path.c_str(), &bits)) {
    *mode = bits;
    return true;
  }
  const plat::DWORD code = plat::GetLastError();
  // This code means that no permission bits are kept here: a success, with `mode` left empty by
  // the reset above.
  if (code == plat::ERROR_INVALID_FUNCTION) return true;
  *error = ErrorFromCode(code ? code : plat::ERROR_ACCESS_DENIED);
  return false;
}

std::uint32_t LinkCount(const std::string& path) {
  plat::DWORD links = 1;
  // A failed call or a count of zero also gives 1.
  return plat::GetFileLinkCount(path.c_str(), &links) && links > 1 ? links : 1;
}

bool IsStoppedOnLink(const FileError& error) { return error.code == plat::ERROR_STOPPED_ON_SYMLINK; }

