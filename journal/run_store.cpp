/*
 * Lists and retires run folders, writes and reads the marker of a run at work, clears leftover
 * temporary files and takes the lock. Retirement and the clearing of temporary files both find run
 * folders through ListRunFolders, so they reach no further than the newest kRunFoldersRead. What
 * programs share lives in files under the runs folder: the marker's text, and the lock file, which
 * counts only while it is held open. The caller must hold the lock before it clears temporary
 * files.
 */
#include "journal/run_store.h"

#include <algorithm>
#include <cstdio>

#include "fileio/file_ops.h"
#include "fileio/file_changes.h"
#include "fileio/own_file_writes.h"
#include "fileio/file_stream.h"
#include "fileio/log_value.h"
#include "fileio/path_rules.h"
#include "fileio/folder_search.h"
#include "fileio/line_reader.h"
#include "fileio/lock_file.h"
#include "journal/own_files.h"
#include "journal/run_folder.h"
#include "platform/temp_names.h"

namespace {

// How long a held lock is waited for: ten tries, 200 ms apart.
constexpr int kLockTries = 10;
constexpr std::uint32_t kLockPauseMs = 200;

}  // namespace

std::string RunsDir(const std::string& programDir) { return programDir + kRunFoldersName + "\\"; }

std::string PreRunCopyName(std::uint64_t number) {
  char text[32];
  // Entry 3 gives "000003" and entry 1234567 gives "1234567": six is the least width, not a limit.
  // The longest 64-bit number has 20 digits, which fits the buffer.
  std::snprintf(text, sizeof text, "%06llu", static_cast<unsigned long long>(number));
  return text;
}

std::vector<std::string> ListRunFolders(const std::string& runsDir, std::size_t* found, FileError* error) {
  NewestRunFolders newest(kRunFoldersRead);
  FolderSearch search(runsDir + "*", "*");
  while (search.Next())
    if (search.isFolder()) newest.Add(search.name());
  if (found) *found = newest.found();
  if (error) *error = search.error();
  return newest.Names();
}

std::vector<std::string> RunFoldersPassedOver(const std::string& runsDir, std::size_t* found) {
  std::vector<std::string> names;
  std::size_t count = 0;
  FolderSearch search(runsDir + "*", "*");
  while (search.Next()) {
    if (!search.isFolder() || !RunFolderNumberDoesNotFit(search.name())) continue;
    ++count;
    // The names stop at the limit but the count goes on, so `found` can be higher than the number
    // of names given.
    if (names.size() < kRunFoldersRead) names.push_back(search.name());
  }
  if (found) *found = count;
  return names;
}

FileStatus RetireRunFolder(const std::string& runsDir, const std::string& name) {
  const std::string folder = runsDir + name;
  std::vector<std::string> last;
  {
    // The search ends with this block, before the folder is removed: on Windows an open search can
    // keep a folder from going away.
    FolderSearch search(folder + "\\*", "*");
    while (search.Next()) {
      if (search.isFolder()) continue;
      if (search.name() == kJournalName) {
        last.push_back(search.name());
        continue;
      }
      // A copy is never read-only (see run_journal.cpp) unless it is a
      // second name of a user's file: that one stays, and so does the
      // folder.
      const FileStatus removed = RemoveFile(folder + "\\" + search.name());
      // A file that is already gone does not stop the retirement.
      if (!removed && !removed.missing()) return removed;
    }
  }
  for (const std::string& journal : last) {
    const FileStatus removed = RemoveFile(folder + "\\" + journal);
    if (!removed && !removed.missing()) return removed;
  }
  return RemoveEmptyFolder(folder);
}

std::vector<std::string> RetireOldRuns(const std::string& runsDir, std::size_t keep) {
  // The highest numbers come first, so the oldest runs are at the end. With 7 names and `keep` 5
  // the loop takes i = 7 and 6, trying names[6] and then names[5]; with 5 names or fewer it does
  // nothing.
  std::vector<std::string> names = ListRunFolders(runsDir);
  std::vector<std::string> retired;
  // Oldest first: a removal that stops leaves the newer ones.
  for (std::size_t i = names.size(); i > keep; --i)
    if (RetireRunFolder(runsDir, names[i - 1])) retired.push_back(runsDir + names[i - 1]);
  return retired;
}

namespace {

bool ParseMarkerTime(const std::string& text, LocalTime* t) {
  LocalTime read;
  char tail = 0;
  // Exactly six conversions are wanted. The %c catches text after the seconds and makes it seven;
  // a missing part gives fewer.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &read.year, &read.month, &read.day, &read.hour,
                  &read.minute, &read.second, &tail) != 6)
    return false;
  *t = read;
  return true;
}

}  // namespace

bool WriteRunningMarker(const std::string& runsDir, const RunningMarker& marker) {
  const std::string line = "sequence=" + std::to_string(marker.runNumber) +
                           " started=" + LogValue(LocalTimeText(marker.started)) + "\r\n";
  // A marker lost to a power cut leaves the run folder to tell the story.
  return WriteNote(runsDir + kRunningName, line);
}

bool ReadRunningMarker(const std::string& runsDir, RunningMarker* marker) {
  // A line, within the marker's small limit.
  std::string bytes;
  // The line feed is put back between lines, so that a marker of several lines is not joined into
  // one that might read.
  const auto add = [&](const std::string& line, bool ended) { bytes += ended ? line + "\n" : line; };
  if (ReadOwnFileLines(runsDir + kRunningName, kRunningMarkerLimit, add) != LinesRead::kRead) return false;
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();
  LogFields fields;
  if (!ParseLogFields(bytes, &fields) || fields.size() != 2 || fields[0].first != "sequence" ||
      fields[1].first != "started")
    return false;
  // Filled aside, so that `*marker` keeps its old value when a later check fails.
  RunningMarker read;
  const std::string& number = fields[0].second;
  // Digits only, and ten at most, keep std::stoull from throwing. Ten digits can still exceed 32
  // bits: 4294967295 passes the next check, 4294967296 does not.
  if (number.empty() || number.size() > 10 || number.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const unsigned long long runNumber = std::stoull(number);
  if (runNumber > UINT32_MAX || !ParseMarkerTime(fields[1].second, &read.started)) return false;
  read.runNumber = static_cast<std::uint32_t>(runNumber);
  *marker = read;
  return true;
}

void RemoveRunningMarker(const std::string& runsDir) { RemoveFile(runsDir + kRunningName); }

void RemoveRunsTempFiles(const std::string& runsDir) {
  const std::string pattern = std::string(plat::kTempPrefix) + "*";
  std::vector<std::string> folders = {runsDir};
  for (const std::string& name : ListRunFolders(runsDir)) folders.push_back(runsDir + name + "\\");
  for (const std::string& folder : folders) {
    FolderSearch search(folder + pattern, pattern);
    // The pattern matches "~kelmtmp" too, as Windows matches "x.*" with "x":
    // the name itself tells a temporary file.
    while (search.Next())
      if (!search.isFolder() && plat::IsTempName(search.name())) RemoveFile(folder + search.name());
  }
}

bool RunLockHeld(const std::string& runsDir) { return LockFileHeldByAnother(runsDir + kLockName); }

RunLock::~RunLock() { Release(); }

bool RunLock::Acquire(const std::string& runsDir, FileError* error) {
  FileError unused;
  FileError& why = error ? *error : unused;
  why = FileError{};
  if (lock_.held()) return true;
  const std::string folder = WithoutTrailingSeparators(runsDir);
  if (Probe(folder) == Presence::kMissing) {
    const FileStatus made = CreateOwnFolder(folder);
    // Another program may make the folder between the probe and this call, so finding it there is
    // as good as making it.
    if (!made && !made.alreadyThere()) {
      why = made.error;
      return false;
    }
  }
  return lock_.Take(runsDir + kLockName, &why, kLockTries, kLockPauseMs);
}

bool RunLock::TryAcquire(const std::string& runsDir, FileError* error) {
  return lock_.Take(runsDir + kLockName, error);
}

void RunLock::Release() { lock_.Release(); }

bool CutRunFolderFileShort(const std::string& path, std::uint64_t size, FileError* error) {
  InputFile in;
  ReplacementFile whole;
  if (!in.Open(path)) {
    *error = in.error();
    return false;
  }
  if (!whole.Begin(path)) {
    *error = whole.error();
    return false;
  }
  char chunk[1 << 16];
  // A size of 70000 is copied as 65536 bytes and then 4464; a size of 0 copies nothing.
  for (std::uint64_t left = size; left > 0;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof chunk));
    if (!in.Read(chunk, want)) {
      *error = in.error().none() ? UnexplainedError() : in.error();
      return false;
    }
    if (!whole.Write(chunk, want)) break;
    left -= want;
  }
  // The source is closed before the replacement takes its name, since on Windows an open file can
  // block that.
  in.Close();
  if (CommitReplacement(whole)) return true;
  *error = whole.error().none() ? UnexplainedError() : whole.error();
  return false;
}
