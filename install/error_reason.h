// The one mapping of a file error to the reason a line and a fate give: what
// an operation that failed means for the shipped file and the user's.
#pragma once

#include "fileio/file_error.h"
#include "record/outcome.h"

// What the operation that failed was doing.
enum class FailedOperation {
  kRead,       // reading a file that is there (the user's, or a shipped one)
  kWrite,      // a copy, write or rename into the user's folder
  kBackup,     // taking the backup of the user's file
  kRemove,     // deleting a file that was to go
  kReference,  // reading the reference database a merge needs
};

// Locked after the retries, a journal that refused the change, a read-only
// file with other names whose flag was left, a pipe or device where a file
// was meant (not_a_file), and a name or path too long for the system (but
// the reference's) are the same whatever the operation; a missing reference
// is its own reason; the rest is the operation's own (unreadable,
// copy_failed, no_backup, remove_failed, reference_unreadable), but for a
// write stopped by a missing folder or a folder in the way, which say so.
Reason ReasonFor(FailedOperation operation, const FileError& error);

// Why the files of a folder that could not be made wait: the error that
// stopped it (disk_full, no_rights, path_too_long, folder_not_made), or
// folder_missing where the folder above it is missing or the name is no
// folder name.
Reason ReasonForFolderNotMade(const FileError& error);
