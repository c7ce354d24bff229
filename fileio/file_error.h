// Why a file operation failed, in the program's terms. Steps and merges
// decide on the kind; the system's own code travels along only so that the
// log can name it.
#pragma once

#include <cstdint>

enum class ErrorKind {
  kNone,           // no error
  kMissing,        // the file (or folder) is not there
  kFolderMissing,  // a folder on the way to it is not there
  kExists,         // something is already there
  kNotAFile,       // a folder where a file was meant
  kLocked,         // another program holds it (after the retries)
  kAccessDenied,   // refused: read-only, or no permission
  kDiskFull,       // no room left on the disk
  kPathTooLong,    // longer than the system takes
  kNoJournal,      // the run's journal could not take the change (`code`
                   // says why), so the change was not made
  kOther,          // any other failure
  kHasLinks,       // refused: the file has other names (hard links), which a
                   // change to its attributes, times or permission bits
                   // would change too
  kSpecialFile,    // a pipe, a device or a socket where a file was meant:
                   // never opened for its bytes
  kNotEmpty,       // a folder to be removed holds a file or folder
};

struct FileError {
  ErrorKind kind = ErrorKind::kNone;
  std::uint32_t code = 0;  // the system's code, for the log; 0 when none

  bool none() const { return kind == ErrorKind::kNone; }
  // Neither the entry nor, maybe, a folder on its way was there.
  bool notThere() const { return kind == ErrorKind::kMissing || kind == ErrorKind::kFolderMissing; }
  bool is(ErrorKind k) const { return kind == k; }
};

// The one mapping of the system's error codes to kinds. A code of 0 (an
// operation that failed without saying why) is still a failure: the
// unexplained error below.
FileError ErrorFromCode(std::uint32_t code);

// The error of a folder that was opened as a file: access denied, which is
// what the system says, with the kind that says why.
FileError NotAFileError();

// The error of a change to a file's attributes, times or permission bits
// refused because the file has other names: access denied, with the kind
// that says why.
FileError HasLinksError();

// The error of a failed operation whose system code was lost: a write fault.
FileError UnexplainedError();

// The error of a name that is taken, where the program made none of the
// names it tried.
FileError ExistsError();

// The error of a change the run's journal could not take: `cause` is why
// the journal or the pre-run copy could not be written.
FileError NoJournalError(const FileError& cause);

// The name given is no name a folder may have (the system calls it an
// invalid name, or not a folder).
bool NamesNoFolder(const FileError& error);

// A short text for an error, for the log: the system's wording, in lower
// case, for the codes the file layer gives; "error" for any other.
const char* ErrorText(const FileError& error);
