/*
 * Writes a block's lines with CR LF endings, either whole as the run folder's copy or appended to
 * the shared log.
 */
#include "record/log_file.h"

#include "fileio/own_file_writes.h"
#include "fileio/file_stream.h"
#include "fileio/path_rules.h"
#include "journal/run_store.h"

bool WriteRunLogCopy(const std::string& runFolder, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return WriteNote(runFolder + kRunLogCopyName, bytes);
}

void AppendRunLog(const std::string& programDir, const std::vector<std::string>& lines) {
  const std::string path = programDir + kRunLogName;
  // An empty folder would leave a path relative to the current directory; the old log's path must
  // fit too, since rotation renames to it.
  if (programDir.empty() || !PathFits(path) || !PathFits(programDir + kOldRunLogName)) return;
  RotateWhenOver(path, programDir + kOldRunLogName, kRunLogLimit);
  AppendFile log;
  if (!log.Open(path)) return;
  if (!log.endsInLineFeed() && !log.Write("\r\n")) return;
  for (const std::string& line : lines)
    if (!log.Write(line + "\r\n")) return;
  log.Close();
}
