/*
 * Turns a file error into the reason reported for it. Causes that mean the same for every
 * operation are tested first; what is left is decided by the operation that failed, or by the
 * error when a folder could not be made.
 */
#include "install/error_reason.h"

Reason ReasonFor(FailedOperation operation, const FileError& error) {
  if (error.is(ErrorKind::kLocked)) return Reason::kLocked;
  if (error.is(ErrorKind::kNoJournal)) return Reason::kNoJournal;
  if (error.is(ErrorKind::kHasLinks)) return Reason::kHardLinked;
  // The names cross: a special file gives kNotAFile, while the error kNotAFile met in a write
  // gives kIsFolder below.
  if (error.is(ErrorKind::kSpecialFile)) return Reason::kNotAFile;
  // A name or path the file system refuses for its length, whatever was
  // being done with it: no disk space or permission would help.
  if (error.is(ErrorKind::kPathTooLong) && operation != FailedOperation::kReference) return Reason::kPathTooLong;
  switch (operation) {
    case FailedOperation::kRead: return Reason::kUnreadable;
    case FailedOperation::kWrite:
      switch (error.kind) {
        case ErrorKind::kFolderMissing: return Reason::kFolderMissing;
        case ErrorKind::kNotAFile: return Reason::kIsFolder;
        default: return Reason::kCopyFailed;
      }
    case FailedOperation::kBackup: return Reason::kNoBackup;
    case FailedOperation::kRemove: return Reason::kRemoveFailed;
    case FailedOperation::kReference:
      // A reference path that is too long also ends here, as the length test above passes it by.
      return error.notThere() ? Reason::kReferenceMissing : Reason::kReferenceUnreadable;
  }
  return Reason::kCopyFailed;
}

Reason ReasonForFolderNotMade(const FileError& error) {
  // Tested before the switch, so a missing parent wins over the kinds listed there.
  if (error.notThere() || NamesNoFolder(error))
    return Reason::kFolderMissing;
  switch (error.kind) {
    case ErrorKind::kDiskFull: return Reason::kDiskFull;
    case ErrorKind::kAccessDenied: return Reason::kNoRights;
    case ErrorKind::kPathTooLong: return Reason::kPathTooLong;
    default: return Reason::kFolderNotMade;
  }
}
