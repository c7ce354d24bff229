#include "settings/program_settings.h"

#include <string>

#include "app/install_context.h"
#include "fileservices/file_stream.h"
#include "fileservices/safe_ops.h"
#include "settings/settings_fields.h"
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

bool ReadProgramSettings() {
  InstallContext& context = Context();
  SettingsFields fields = DeriveSettingsFields(StoredFolders{}, context.programDir);
  const std::string path = context.programDir + "kelm2dw.ini";
  if (PathFits(path)) {
    // The file is read before anything about it changes, its attributes
    // included: a file that is there but cannot be read stops the run.
    std::string bytes;
    const WholeFileRead read = ReadWholeFile(path, &bytes);
    if (read == WholeFileRead::kFailed) return false;
    if (read == WholeFileRead::kRead) {
      MakeNormal(path);
      const SettingsOutcome outcome = ProcessSettingsBytes(bytes, context.programDir, context.regionIndex,
                                                           context.resetRegionDefaults);
      fields = outcome.fields;
      if (outcome.bytes != bytes) WriteSettingsFile(path, outcome.bytes);
    }
  }
  StoreSettingsFields(fields, context);
  return true;
}
