// The settings file's reader and rewrite over fuzzed content.
//
// ProcessSettingsBytes must give what a line-by-line model of the file's
// rules gives (bytes, fields, whether DefaultRegion was there), and a second
// pass over its output with the same arguments must change nothing, but for
// appending DefaultRegion once more when the first pass appended it outside
// the product's section. With a control bit the content is also put in a
// settings file and read by ReadProgramSettings, which must write exactly
// those bytes and derive those fields, leaving no other file; with a
// failing file operation (control bytes 2 and 3, see fault_plan.h) the file
// must hold either its old bytes or the new ones.
//
// Input: four control bytes, then the content.
//   byte 0         the region index, byte % 12 - 2 (so -2 to 9, of which
//                  -2, -1 and 9 lie outside the region table)
//   byte 1 bit 0   the reset flag (bit 7 then gives -1 rather than 1)
//          bits 1-3  the program folder, from ProgramDir()
//          bit 4   also through the settings file
//          bit 5   (through the file) no settings file at all
//          bit 6   (through the file) a read-only settings file
//   bytes 2, 3     (through the file) the failing file operation
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/fault_plan.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/settings_model.h"
#include "settings/program_settings.h"
#include "settings/settings_text.h"
#include "settings/install_context.h"
#include "settings/region_table.h"
#include "tests/support/step_doors.h"

namespace {

// Folders of plain, odd and boundary lengths: with the 980-character one the
// load-combination default fits in 999 characters and the redesign default
// does not; with the 1000-character one no default fits.
std::string ProgramDir(int choice) {
  switch (choice) {
    case 0: return "C:\\Program Files\\Kelm\\";
    case 1: return "D:\\";
    case 2: return "C:\\a=b \\";
    case 3: return "\\\\server\\share\\kelm\\";
    case 4: return "C:\\" + std::string(976, 'x') + "\\";
    case 5: return "C:\\" + std::string(995, 'y') + "\\";
    case 6: return "C:\\" + std::string(996, 'z') + "\\";
  }
  return "/";
}

bool SameFields(const SettingsFields& a, const SettingsModelFields& b) {
  return a.shapeDbDir == b.shapeDbDir && a.legacyShapeDbPath == b.legacyShapeDbPath &&
         a.movingLoadLibPath == b.movingLoadLibPath && a.spectraLibPath == b.spectraLibPath &&
         a.woodDbDir == b.woodDbDir && a.redesignListDir == b.redesignListDir && a.lcListDir == b.lcListDir;
}

bool SameFields(const SettingsFields& a, const SettingsFields& b) {
  return a.shapeDbDir == b.shapeDbDir && a.legacyShapeDbPath == b.legacyShapeDbPath &&
         a.movingLoadLibPath == b.movingLoadLibPath && a.spectraLibPath == b.spectraLibPath &&
         a.woodDbDir == b.woodDbDir && a.redesignListDir == b.redesignListDir && a.lcListDir == b.lcListDir;
}

std::string Fields(const SettingsFields& f) {
  return "shape " + f.shapeDbDir + "\nlegacy " + f.legacyShapeDbPath + "\nmoving load " + f.movingLoadLibPath +
         "\nspectra " + f.spectraLibPath + "\nwood " + f.woodDbDir + "\nredesign " + f.redesignListDir + "\nlc " +
         f.lcListDir;
}

void CheckAgainstModel(const std::string& content, const std::string& programDir, std::int32_t region,
                       std::int32_t reset) {
  const SettingsOutcome outcome = ProcessSettingsBytes(content, programDir, region, reset);
  const SettingsModelOutcome model = ModelSettings(content, programDir, region, reset);
  FUZZ_CHECK(outcome.bytes == model.bytes, "content written:\n" + outcome.bytes + "\nshould be:\n" + model.bytes);
  FUZZ_CHECK(outcome.defaultRegionPresent == model.defaultRegionPresent, "whether DefaultRegion was there");
  FUZZ_CHECK(SameFields(outcome.fields, model.fields), "fields:\n" + Fields(outcome.fields));

  // A second pass fills nothing more; it appends DefaultRegion again only
  // when the first pass appended it and the line is not in the section.
  const SettingsOutcome again = ProcessSettingsBytes(outcome.bytes, programDir, region, reset);
  if (outcome.defaultRegionPresent || !IsValidRegion(region) || again.defaultRegionPresent) {
    FUZZ_CHECK(again.bytes == outcome.bytes, "a second pass changed:\n" + again.bytes);
  } else {
    FUZZ_CHECK(again.bytes == outcome.bytes + "DefaultRegion=" + RegionTable[region] + "\r\n",
               "a second pass gave:\n" + again.bytes);
  }
}

void CheckThroughFile(const std::string& content, std::int32_t region, std::int32_t reset, bool noFile,
                      bool readOnly, const FaultPlan& plan) {
  ClearScratchFolder("prog");
  if (!noFile) PutFile("prog/kelm2dw.ini", content, readOnly);

  InstallContext context;
  context.programDir = ScratchRoot() + "prog\\";
  context.regionIndex = region;
  context.resetRegionDefaults = reset;
  const SettingsOutcome outcome = ProcessSettingsBytes(content, context.programDir, region, reset);

  const FolderState before = SnapshotScratch();
  FolderState expected = before;
  if (!noFile) expected.SetFile("prog/kelm2dw.ini", outcome.bytes);

  std::optional<SettingsFields> fields;
  const auto read = [&] { fields = ReadProgramSettings(UnjournaledFiles(), context.programDir, region, reset); };
  if (RunWithFaultPlan(plan, read)) {
    ExpectSafeAfterFault(SnapshotScratch(), before, {expected}, {}, "", plan.mode != FaultFileOps::Mode::kOnce,
                         "after ReadProgramSettings with a failing call");
    return;
  }
  ExpectState(SnapshotScratch(), expected, "after ReadProgramSettings");
  const SettingsFields none = ProcessSettingsBytes("", context.programDir, region, reset).fields;
  FUZZ_CHECK(fields.has_value(), "no fields from a file that could be read");
  FUZZ_CHECK(SameFields(*fields, noFile ? none : outcome.fields), "the fields");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzInput input = ReadFuzzInput(data, size, 4, 1);
  const std::int32_t region = input.control[0] % 12 - 2;
  const std::int32_t reset = input.Bit(1, 0) ? (input.Bit(1, 7) ? -1 : 1) : 0;
  const std::string& content = input.parts[0];

  CheckAgainstModel(content, ProgramDir((input.control[1] >> 1) & 7), region, reset);
  if (input.Bit(1, 4)) {
    CheckThroughFile(content, region, reset, input.Bit(1, 5), input.Bit(1, 6),
                     ReadFaultPlan(input.control[2], input.control[3]));
  }
  return 0;
}
