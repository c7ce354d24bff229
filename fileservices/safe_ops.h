// The copy, delete and attribute changes the steps make, in their safe form.
//
// Copies: the destination is written under a temporary name in its own
// folder, flushed to disk and renamed into place, so that no destination is
// ever seen half-written, not even a new one. The outcome is that of
// CopyFileA: bytes, read-only flag and last-write time copied; a read-only
// destination refused (ERROR_ACCESS_DENIED); fail-if-exists honoured
// (ERROR_FILE_EXISTS). No temporary file is left after a failure.
//
// Transient locks: antivirus scanners and indexers briefly lock files that
// were just written. An operation that fails with a sharing violation, a
// lock violation, or access denied on a file that is not read-only, is tried
// again a few times with a short growing delay (about a second in all)
// before it counts as failed. The delay goes through the file layer, so that
// tests never sleep.
#pragma once

#include <functional>
#include <string>

#include "platform/fileapi.h"

// Copies `from` to `to`. TRUE on success; on failure GetLastError tells why.
plat::BOOL SafeCopyFile(const std::string& from, const std::string& to, plat::BOOL failIfExists);

// Deletes a file, retrying transient locks. A missing file fails with
// ERROR_FILE_NOT_FOUND, which callers take as done.
plat::BOOL SafeDeleteFile(const std::string& path);

// Clears the read-only, hidden and system attributes, so that the file can
// be replaced and deleted. A missing path is no error to the callers.
plat::BOOL MakeNormal(const std::string& path);

// Runs `operation` until it succeeds or fails for a reason other than a
// transient lock on `path`.
plat::BOOL RetryTransient(const std::string& path, const std::function<plat::BOOL()>& operation);
