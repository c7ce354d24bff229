/*
 * Finds bytes that match a hash from a run's journal, wherever they are still held. FindAfter
 * tries the file itself, then later runs' copies, and ReadHeld settles each candidate by hashing
 * what it read.
 */
#include "restoretool/file_as_left.h"

#include <vector>

#include "fileio/file_stream.h"
#include "record/words.h"
#include "restore/pre_run_copies.h"

bool ReadHeld(const std::string& file, const ContentHash& hash, std::string* bytes) {
  return ReadWholeFile(file, bytes) == WholeFileRead::kRead && HashBytes(*bytes) == hash;
}

bool FindAfter(const RunHistory& history, std::uint32_t runNumber, const std::string& path, const ContentHash& after,
               std::string* bytes, const char** source, std::uint32_t* copyRun) {
  if (ReadHeld(path, after, bytes)) {
    *source = kAfterNow;
    return true;
  }
  for (const KeptRun& run : history.kept) {
    if (run.folder.runNumber <= runNumber || run.place.elsewhere()) continue;
    const std::vector<JournalEntry> entries = ReadKeptRunEntries(run);
    PreRunState before;
    std::string copyName;
    // For run 3, run 5's copy will do if run 5 started from the very bytes run 3 left.
    if (!FindPreRunCopy(entries, path, &before, &copyName) || before.hash != after) continue;
    if (ReadHeld(run.dir + copyName, after, bytes)) {
      *source = kAfterKeptCopy;
      *copyRun = run.folder.runNumber;
      return true;
    }
  }
  return false;
}
