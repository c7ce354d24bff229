// A user's file as a run left it, and as it was before it, read from what
// the installation keeps: for diff and take, which compare records.
#pragma once

#include <cstdint>
#include <string>

#include "fileio/content_hash.h"
#include "restoretool/run_history.h"

// Reads `file` when it holds the bytes of `hash`.
bool ReadHeld(const std::string& file, const ContentHash& hash, std::string* bytes);

// The file as run `runNumber` left it (its hash `after`): the file itself
// while it still holds those bytes (`source` kAfterNow), else a newer run's
// pre-run copy that does (kAfterKeptCopy, that run's number in `copyRun`).
// False when neither holds them.
bool FindAfter(const RunHistory& history, std::uint32_t runNumber, const std::string& path, const ContentHash& after,
               std::string* bytes, const char** source, std::uint32_t* copyRun);
