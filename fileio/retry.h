// Transient locks: antivirus scanners and indexers briefly lock files that
// were just written. An operation that fails with a sharing violation, a
// lock violation, or access denied on a file that is not read-only, is tried
// again a few times with a short growing delay (about a second in all)
// before it counts as failed. The delay goes through the file layer, so that
// tests never sleep.
#pragma once

#include <functional>
#include <string>

#include "fileio/file_error.h"

// Runs `operation` (a file-layer call on `path` that gives false on failure,
// the layer's last error telling why) until it succeeds or fails for a
// reason other than a transient lock. Gives none on success, else why it
// failed.
FileError RetryTransient(const std::string& path, const std::function<bool()>& operation);
