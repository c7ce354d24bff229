/*
 * Sorts the system's error codes into the kinds that callers decide on, builds the errors the
 * program raises itself, and words codes for the log. Kind and text come from two separate tables,
 * and ErrorText looks only at the code. An error built here may therefore have a kind of its own
 * and a borrowed code: a folder opened as a file and a file with other names both read "access
 * denied".
 */
#include "fileio/file_error.h"

#include "platform/fileapi.h"

namespace {

ErrorKind KindOf(std::uint32_t code) {
  switch (code) {
    case plat::ERROR_SUCCESS: return ErrorKind::kNone;
    case plat::ERROR_FILE_NOT_FOUND: return ErrorKind::kMissing;
    case plat::ERROR_PATH_NOT_FOUND: return ErrorKind::kFolderMissing;
    case plat::ERROR_FILE_EXISTS:
    case plat::ERROR_ALREADY_EXISTS: return ErrorKind::kExists;
    case plat::ERROR_SHARING_VIOLATION:
    case plat::ERROR_LOCK_VIOLATION: return ErrorKind::kLocked;
    case plat::ERROR_ACCESS_DENIED:
    case plat::ERROR_WRITE_PROTECT: return ErrorKind::kAccessDenied;
    case plat::ERROR_DISK_FULL:
    case plat::ERROR_HANDLE_DISK_FULL: return ErrorKind::kDiskFull;
    case plat::ERROR_FILENAME_EXCED_RANGE: return ErrorKind::kPathTooLong;
    case plat::ERROR_BAD_FILE_TYPE: return ErrorKind::kSpecialFile;
    case plat::ERROR_DIR_NOT_EMPTY: return ErrorKind::kNotEmpty;
    // A code without a case is still a failure, and ErrorFromCode keeps its number beside this
    // kind.
    default: return ErrorKind::kOther;
  }
}

}  // namespace

FileError ErrorFromCode(std::uint32_t code) {
  // Zero is caught before KindOf, which would map it to kNone and make a failure look like
  // success.
  if (code == plat::ERROR_SUCCESS) return UnexplainedError();
  return FileError{KindOf(code), code};
}

FileError NotAFileError() { return FileError{ErrorKind::kNotAFile, plat::ERROR_ACCESS_DENIED}; }

FileError NoJournalError(const FileError& cause) {
  // Only the code of `cause` survives, its kind being replaced: a full disk gives kNoJournal with
  // the text "disk full".
  return FileError{ErrorKind::kNoJournal, cause.none() ? plat::ERROR_WRITE_FAULT : cause.code};
}

FileError HasLinksError() { return FileError{ErrorKind::kHasLinks, plat::ERROR_ACCESS_DENIED}; }

FileError UnexplainedError() { return FileError{ErrorKind::kOther, plat::ERROR_WRITE_FAULT}; }

FileError ExistsError() { return FileError{ErrorKind::kExists, plat::ERROR_ALREADY_EXISTS}; }

bool NamesNoFolder(const FileError& error) {
  // Compares codes because KindOf gives both of them kOther, which would not tell them from
  // unrelated failures.
  return error.code == plat::ERROR_INVALID_NAME || error.code == plat::ERROR_DIRECTORY;
}

const char* ErrorText(const FileError& error) {
  switch (error.code) {
    case plat::ERROR_SUCCESS: return "no error";
    case plat::ERROR_FILE_NOT_FOUND: return "file not found";
    case plat::ERROR_PATH_NOT_FOUND: return "path not found";
    case plat::ERROR_ACCESS_DENIED: return "access denied";
    case plat::ERROR_INVALID_HANDLE: return "invalid handle";
    case plat::ERROR_NOT_ENOUGH_MEMORY: return "not enough memory";
    case plat::ERROR_NO_MORE_FILES: return "no more files";
    case plat::ERROR_WRITE_PROTECT: return "write protected";
    case plat::ERROR_WRITE_FAULT: return "write fault";
    case plat::ERROR_READ_FAULT: return "read fault";
    case plat::ERROR_SHARING_VIOLATION: return "sharing violation";
    case plat::ERROR_LOCK_VIOLATION: return "lock violation";
    case plat::ERROR_HANDLE_EOF: return "end of file";
    case plat::ERROR_HANDLE_DISK_FULL:
    case plat::ERROR_DISK_FULL: return "disk full";
    case plat::ERROR_FILE_EXISTS: return "file exists";
    case plat::ERROR_CANNOT_MAKE: return "cannot make the file";
    case plat::ERROR_INVALID_PARAMETER: return "invalid parameter";
    case plat::ERROR_INVALID_NAME: return "invalid name";
    case plat::ERROR_FILENAME_EXCED_RANGE: return "file name too long";
    case plat::ERROR_DIR_NOT_EMPTY: return "folder not empty";
    case plat::ERROR_ALREADY_EXISTS: return "already exists";
    case plat::ERROR_DIRECTORY: return "not a folder";
    case plat::ERROR_STOPPED_ON_SYMLINK: return "a link, not followed";
    case plat::ERROR_BAD_FILE_TYPE: return "not a file";
    default: break;
  }
  // Like the other results, a string literal, so the caller may keep the pointer and must not free
  // it.
  return "error";
}
