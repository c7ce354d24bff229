// Putting a file's read-only flag and last-write time back to what they
// were, without touching its bytes.
#pragma once

#include <optional>
#include <string>

#include "fileio/file_ops.h"
#include "fileio/file_time.h"

// Sets the file's last-write time to `lastWriteTime` (when given and it
// differs), then its read-only flag to `readOnly`. A read-only file is made
// normal for the time and made read-only again after. Transient locks are
// retried.
FileStatus SetFlagAndTime(const std::string& path, bool readOnly, std::optional<FileTimeStamp> lastWriteTime);
