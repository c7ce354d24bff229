#include "install/error_reason.h"

Reason ReasonFor(FailedOperation operation, const FileError& error) {
  if (error.is(ErrorKind::kLocked)) return Reason::kLocked;
  if (error.is(ErrorKind::kNoJournal)) return Reason::kNoJournal;
  if (error.is(ErrorKind::kHasLinks)) return Reason::kHardLinked;
  if (error.is(ErrorKind::kSpecialFile)) return Reason::kNotAFile;
  switch (operation) {
    case FailedOperation::kRead: return Reason::kUnreadable;
    case FailedOperation::kWrite:
      switch (error.kind) {
        case ErrorKind::kFolderMissing: return Reason::kFolderMissing;
        case ErrorKind::kPathTooLong: return Reason::kPathTooLong;
        case ErrorKind::kNotAFile: return Reason::kIsFolder;
        default: return Reason::kCopyFailed;
      }
    case FailedOperation::kBackup: return Reason::kNoBackup;
    case FailedOperation::kRemove: return Reason::kRemoveFailed;
    case FailedOperation::kReference:
      return error.notThere() ? Reason::kReferenceMissing : Reason::kReferenceUnreadable;
  }
  return Reason::kCopyFailed;
}
