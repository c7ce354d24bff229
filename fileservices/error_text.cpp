/*
 * Gives the last file error as a number and turns such numbers into short fixed phrases. The two
 * functions are independent, so a code may be stored and put into words later.
 */
#include "fileservices/error_text.h"

#include "platform/fileapi.h"

// Call it straight after the failed operation, as a later system call may replace the code.
std::uint32_t LastFileError() { return plat::GetLastError(); }

// The texts are string literals, so the pointer stays valid for the whole run and must not be
// freed.
const char* ErrorText(std::uint32_t code) {
  switch (code) {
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
    case plat::ERROR_FILE_EXISTS: return "file exists";
    case plat::ERROR_CANNOT_MAKE: return "cannot make the file";
    case plat::ERROR_INVALID_PARAMETER: return "invalid parameter";
    case plat::ERROR_DISK_FULL: return "disk full";
    case plat::ERROR_INVALID_NAME: return "invalid name";
    case plat::ERROR_DIR_NOT_EMPTY: return "folder not empty";
    case plat::ERROR_ALREADY_EXISTS: return "already exists";
    case plat::ERROR_DIRECTORY: return "not a folder";
    // Unlisted codes leave the switch and get the general word, so the result is never null.
    default: break;
  }
  return "error";
}
