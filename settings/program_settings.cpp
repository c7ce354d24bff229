#include "settings/program_settings.h"

#include <utility>

#include "fileio/file_ops.h"
#include "fileio/file_stream.h"
#include "journal/user_files.h"
#include "fileio/path_rules.h"
#include "settings/settings_text.h"

namespace {

// Writes the new content complete beside the file and renames it over the
// file; on any failure the file keeps its old content. Gives why it
// failed, none when written.
FileError WriteSettingsFile(UserFiles& files, const std::string& path, const std::string& bytes) {
  ReplacementFile out;
  if (out.Begin(path) && out.Write(bytes.data(), bytes.size()) &&
      files.Commit(out, ReplacementFile::CommitOptions(), JournalAction::kSettingsRewritten))
    return FileError{};
  return out.error();
}

}  // namespace

std::optional<SettingsFields> ReadProgramSettings(UserFiles& files, const std::string& programDir, std::int32_t regionIndex,
                                                  std::int32_t resetRegionDefaults, SettingsReport* report,
                                                  const std::function<void(const SettingsFields&)>& beforeChanges) {
  SettingsReport unused;
  SettingsReport& r = report ? *report : unused;
  r = SettingsReport{};
  const std::string path = programDir + "kelm2dw.ini";
  r.path = path;
  if (!PathFits(path)) {
    r.file = SettingsReport::File::kPathTooLong;
    return DeriveSettingsFields(StoredFolders{}, programDir);
  }
  // The file is read before anything about it changes, its attributes
  // included: a file that is there but cannot be read stops the run.
  std::string bytes;
  FileError error;
  const WholeFileRead read = ReadWholeFile(path, &bytes, &error);
  if (read == WholeFileRead::kFailed) {
    r.file = SettingsReport::File::kUnreadable;
    r.error = error;
    return std::nullopt;
  }
  if (read == WholeFileRead::kMissing) return DeriveSettingsFields(StoredFolders{}, programDir);

  SettingsOutcome outcome = ProcessSettingsBytes(bytes, programDir, regionIndex, resetRegionDefaults);
  if (beforeChanges) beforeChanges(outcome.fields);
  const FileStatus normal = files.MakeNormal(path);
  r.file = SettingsReport::File::kUnchanged;
  if (outcome.bytes != bytes) {
    // A read-only file with other names kept its flag, theirs too: that is
    // why it cannot be written.
    r.error = normal.error.is(ErrorKind::kHasLinks) ? normal.error : WriteSettingsFile(files, path, outcome.bytes);
    r.file = r.error.none() ? SettingsReport::File::kRewritten : SettingsReport::File::kNotWritten;
    r.filled = std::move(outcome.filled);
    r.regionWrite = outcome.regionWrite;
    r.region = outcome.region;
  }
  return outcome.fields;
}
