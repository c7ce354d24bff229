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

// Runs `operation` until it succeeds or fails for a reason other than a
// transient lock on `path`. TRUE on success; on failure GetLastError tells
// why.
plat::BOOL RetryTransient(const std::string& path, const std::function<plat::BOOL()>& operation);
