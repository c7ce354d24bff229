/*
 * Recognises settings lines by their leading characters alone. One table ties each pattern to the
 * text that fills an empty value and to the folder a given value supplies, so a new key needs a
 * row here, and a new folder also needs a slot where the values are collected.
 */
#include "settings/settings_keys.h"

#include <iterator>

#include "platform/case_fold.h"

namespace {

// In the order every line is tested. No two patterns can match one line.
const SettingKey kKeys[] = {
    {"R??PA", EmptyValueText::kProgramDir, StoredFolder::kNone},
    {"SHAPE", EmptyValueText::kProgramDir, StoredFolder::kShapeDb},
    {"SECTI", EmptyValueText::kProgramDir, StoredFolder::kNone},
    {"WOODP", EmptyValueText::kProgramDir, StoredFolder::kWoodDb},
    {"SAVEP", EmptyValueText::kProgramDir, StoredFolder::kNone},
    {"MLPAT", EmptyValueText::kProgramDir, StoredFolder::kMovingLoadLib},
    {"SCRAT", EmptyValueText::kProgramDir, StoredFolder::kNone},
    {"SPECT", EmptyValueText::kProgramDir, StoredFolder::kSpectraLib},
    {"AU??SAV", EmptyValueText::kProgramDir, StoredFolder::kNone},
    {"STAAD", EmptyValueText::kProgramDir, StoredFolder::kNone},
    {"DXFPA", EmptyValueText::kProgramDir, StoredFolder::kNone},
    {"BIMPA", EmptyValueText::kProgramDir, StoredFolder::kNone},
    {"RF_JST", EmptyValueText::kProgramDir, StoredFolder::kNone},
    {"DESIGNLISTPATH", EmptyValueText::kRedesignListDir, StoredFolder::kRedesignList},
    {"LCPATH", EmptyValueText::kLcListDir, StoredFolder::kLcList},
    {"DEFAULTREGION", EmptyValueText::kRegionName, StoredFolder::kNone},
};

bool MatchesPattern(std::string_view line, std::string_view pattern) {
  // Checked first so that the loop can index the line freely; a line shorter than the pattern
  // cannot match, even where the pattern has '?'.
  if (line.size() < pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && !plat::SameFolded(line[i], pattern[i])) return false;
  }
  return true;
}

}  // namespace

const SettingKey* MatchSettingKey(std::string_view line) {
  for (const SettingKey& key : kKeys) {
    // The pointer refers to the static table, so it stays valid after the line's text is gone.
    if (MatchesPattern(line, key.pattern)) return &key;
  }
  return nullptr;
}

// Decided by the fill kind and not the pattern: any row given kRegionName is handled as the region
// key.
bool IsDefaultRegionKey(const SettingKey& key) { return key.whenEmpty == EmptyValueText::kRegionName; }

bool IsProductSectionHeader(std::string_view line) { return MatchesPattern(line, "[KELM"); }
