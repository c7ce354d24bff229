// Reading back a file the program wrote itself (a journal, a note of the
// runs folder, the log), a line at a time and within a limit on its size:
// at most one line is held at once, and a file larger than its limit is not
// read at all. The limits of the program's own files are stated with their
// kinds (journal/own_files.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "fileio/file_error.h"

// Called with each line in turn: its bytes without the line feed (a CR
// before it stays), and whether the line feed was there (false only for a
// last line cut short).
using LineVisitor = std::function<void(const std::string& line, bool ended)>;

// What became of reading a file's lines.
enum class LinesRead {
  kRead,      // every line was handed over
  kMissing,   // neither the file nor, perhaps, its folder is there
  kFailed,    // it is there but could not be read through: a link at its
              // name (ERROR_STOPPED_ON_SYMLINK), the open (after the
              // retries of a transient lock), a read or the close failed
  kTooLarge,  // it holds more than the limit
};

// Hands each line of the file at `path` to `visit`, in order. A link at
// `path`, which the program never makes, is not followed. A file whose size
// is over `limit` is kTooLarge without a byte read; one that grows past it
// while it is read is kTooLarge when its bytes do. On anything but kRead the
// lines handed over so far are to be dropped. `error`, when not null, gets
// why the file was missing or failed.
LinesRead ReadOwnFileLines(const std::string& path, std::uint64_t limit, const LineVisitor& visit,
                           FileError* error = nullptr);

// Hands each line of `bytes` to `visit`, as ReadOwnFileLines would the
// lines of a file that holds them.
void ForEachLine(const std::string& bytes, const LineVisitor& visit);

// The words that say a file holds more than `limit` bytes: "it is larger
// than 32 MiB, the most it may hold".
std::string TooLargeText(std::uint64_t limit);
