#include "settings/program_settings.h"

#include "fileservices/file_ops.h"
#include "fileservices/file_stream.h"
#include "fileservices/path_rules.h"
#include "settings/settings_text.h"

namespace {

// Writes the new content complete beside the file and renames it over the
// file; on any failure the file keeps its old content.
bool WriteSettingsFile(const std::string& path, const std::string& bytes) {
  ReplacementFile out;
  if (!out.Begin(path)) return false;
  if (!out.Write(bytes.data(), bytes.size())) return false;
  return out.Commit();
}

}  // namespace

std::optional<SettingsFields> ReadProgramSettings(const std::string& programDir, std::int32_t regionIndex,
                                                  std::int32_t resetRegionDefaults) {
  const std::string path = programDir + "kelm2dw.ini";
  if (!PathFits(path)) return DeriveSettingsFields(StoredFolders{}, programDir);
  // The file is read before anything about it changes, its attributes
  // included: a file that is there but cannot be read stops the run.
  std::string bytes;
  const WholeFileRead read = ReadWholeFile(path, &bytes);
  if (read == WholeFileRead::kFailed) return std::nullopt;
  if (read == WholeFileRead::kMissing) return DeriveSettingsFields(StoredFolders{}, programDir);

  ClearReadOnly(path);
  const SettingsOutcome outcome = ProcessSettingsBytes(bytes, programDir, regionIndex, resetRegionDefaults);
  if (outcome.bytes != bytes) WriteSettingsFile(path, outcome.bytes);
  return outcome.fields;
}
