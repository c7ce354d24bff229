/*
 * Fills a replacement file with the bytes and commits it with replacing switched off, so a name
 * already in use makes the commit fail.
 */
#include "fileio/new_file.h"

#include "fileio/file_changes.h"
#include "fileio/file_stream.h"

bool WriteNewFile(const std::string& path, const std::string& bytes, FileError* error) {
  ReplacementFile file;
  ReplacementFile::CommitOptions options;
  options.replaceExisting = false;
  if (file.Begin(path) && file.Write(bytes.data(), bytes.size()) && CommitReplacement(file, options)) return true;
  *error = file.error();
  // Comes after the error is copied out.
  file.Abandon();
  return false;
}
