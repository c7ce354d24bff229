// The merge shared by the moving-load and the response-spectra libraries.
//
// Both libraries are an int32 record count (the moving-load library follows
// it with an int32 name width), then the records back to back; a record is a
// fixed-width name field, an int32 item count n and n fixed-size items. A
// newly shipped library waits in the staging folder; the merge installs it
// into the user's library so that the shipped records stand and the user's
// records of names the shipped library lacks are appended behind them.
#pragma once

#include <cstddef>
#include <string>

#include "fileio/staging.h"
#include "formats/library_records.h"
#include "record/outcome.h"
#include "journal/user_files.h"

// Merges the staged library `stagedPath` of `format` into the user's
// library at `userPath`; the backup is `userPath` with its last three
// characters replaced by BAK. The user's library is made normal (not
// read-only) whether or not a library is staged. Gives what it did and the
// staged library's fate:
//
//   no staged library                                  -> nothing
//   no user's library: staged copied there, removed    -> installed, removed
//   the two are identical: staged removed, no backup   -> kept, removed
//   the staged library is malformed: nothing changes   -> skipped; it goes
//   the user's library is a folder, cannot be read or is malformed, its
//   backup cannot be taken, or the merged library cannot be written: the
//   user's library and the staged library stay       -> waits (and why)
//   otherwise: backup taken, merged library in the user's place, staged
//   removed                                            -> backed up, merged, removed
//
// A malformed library has a negative item count, is shorter than its counts
// promise, or (with nameSizeInHeader) gives another name width. A record
// count of 0 or less means no records. Bytes after the last counted record
// are no data and are dropped.
InstallReport MergeLibrary(UserFiles& files, const Staging& staging, const LibraryFormat& format, const std::string& stagedPath, const std::string& userPath);
