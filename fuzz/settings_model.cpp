/*
 * Walks the content one line at a time and copies each line with its own line break into the
 * output, changing a line only to put in a default or the region's name. Folder values met on the
 * way are gathered in one Folders object and become the outcome's paths only after the loop, when
 * a folder never set gets its fallback. A DefaultRegion line met in the section is remembered,
 * since that decides whether one is appended at the end.
 */
#include "fuzz/settings_model.h"

#include <cstddef>

#include "settings/region_table.h"

namespace {

enum class Fill { kProgramDir, kRedesign, kLc, kRegion };
enum class Folder { kNone, kShape, kWood, kMovingLoad, kSpectra, kRedesign, kLc };

struct Key {
  const char* letters;  // '?' at a position that is not examined
  Fill fill;
  Folder folder;
};

// The letters must be upper case, because StartsWith raises only the line's characters. No line
// can match two entries, so their order does not matter; a new entry has to keep that true.
const Key kKeys[] = {
    {"R??PA", Fill::kProgramDir, Folder::kNone},     {"SHAPE", Fill::kProgramDir, Folder::kShape},
    {"SECTI", Fill::kProgramDir, Folder::kNone},     {"WOODP", Fill::kProgramDir, Folder::kWood},
    {"SAVEP", Fill::kProgramDir, Folder::kNone},     {"MLPAT", Fill::kProgramDir, Folder::kMovingLoad},
    {"SCRAT", Fill::kProgramDir, Folder::kNone},     {"SPECT", Fill::kProgramDir, Folder::kSpectra},
    {"AU??SAV", Fill::kProgramDir, Folder::kNone},   {"STAAD", Fill::kProgramDir, Folder::kNone},
    {"DXFPA", Fill::kProgramDir, Folder::kNone},     {"BIMPA", Fill::kProgramDir, Folder::kNone},
    {"RF_JST", Fill::kProgramDir, Folder::kNone},    {"DESIGNLISTPATH", Fill::kRedesign, Folder::kRedesign},
    {"LCPATH", Fill::kLc, Folder::kLc},              {"DEFAULTREGION", Fill::kRegion, Folder::kNone},
};

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsWith(const std::string& line, const char* letters) {
  std::size_t i = 0;
  for (; letters[i]; ++i) {
    if (i >= line.size()) return false;
    if (letters[i] != '?' && Upper(line[i]) != letters[i]) return false;
  }
  return true;
}

const Key* KeyOf(const std::string& line) {
  for (const Key& key : kKeys) {
    if (StartsWith(line, key.letters)) return &key;
  }
  return nullptr;
}

// A carriage return is not blank, so one left on a last line without a line feed counts as a
// value.
bool Blank(char c) { return c == ' ' || c == '\t'; }

struct Folders {
  std::string shape, wood, movingLoad, spectra, redesign, lc;

  // Points into this object, so a later line overwrites an earlier one; null means the key's value
  // is not kept.
  std::string* Slot(Folder folder) {
    switch (folder) {
      case Folder::kShape: return &shape;
      case Folder::kWood: return &wood;
      case Folder::kMovingLoad: return &movingLoad;
      case Folder::kSpectra: return &spectra;
      case Folder::kRedesign: return &redesign;
      case Folder::kLc: return &lc;
      case Folder::kNone: break;
    }
    return nullptr;
  }
};

// A stored folder already ends in a separator and another is put in here, so "C:\db\" gives
// "C:\db\\kelmdb32.fil". The fields are compared as exact text.
std::string InFolder(const std::string& folder, const char* name) {
  return folder.empty() ? std::string(name) : folder + "\\" + name;
}

}  // namespace

SettingsModelOutcome ModelSettings(const std::string& bytes, const std::string& programDir,
                                   std::int32_t regionIndex, std::int32_t reset) {
  const bool validRegion = regionIndex >= 0 && regionIndex < kRegionCount;
  const std::string region = validRegion ? RegionTable[regionIndex] : "";
  SettingsModelOutcome outcome;
  Folders folders;

  // Only ever moves forward: any '[' line ends the section, even a second [KELM header, and
  // everything after it is copied unchanged.
  enum { kBefore, kInside, kAfter } where = kBefore;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t feed = bytes.find('\n', pos);
    const std::size_t next = feed == std::string::npos ? bytes.size() : feed + 1;
    std::size_t end = feed == std::string::npos ? bytes.size() : feed;
    // The '\r' belongs to the break only when a '\n' follows. Testing end > pos first keeps the
    // index from going below 0 when the content starts with a line feed.
    if (feed != std::string::npos && end > pos && bytes[end - 1] == '\r') --end;
    std::string line = bytes.substr(pos, end - pos);
    const std::string lineBreak = bytes.substr(end, next - end);
    pos = next;

    if (where == kBefore) {
      if (StartsWith(line, "[KELM")) where = kInside;
    } else if (where == kInside && !line.empty() && line[0] == '[') {
      where = kAfter;
    } else if (where == kInside && !line.empty()) {
      if (const Key* key = KeyOf(line)) {
        std::size_t cut = line.size();
        while (cut > 1 && Blank(line[cut - 1])) --cut;
        // 0 can stand for "no '='" because every key begins with a letter, so a key line never has
        // its '=' at position 0.
        std::size_t lastEquals = 0;
        for (std::size_t i = cut; i > 1; --i) {
          if (line[i - 1] == '=') {
            lastEquals = i - 1;
            break;
          }
        }
        // "LCPATH= " has cut 7 and lastEquals 6, so it is empty. "LCPATH=a=" is empty too, and its
        // default goes after the second '='.
        const bool empty = lastEquals != 0 && lastEquals == cut - 1;
        if (key->fill == Fill::kRegion) {
          // Set even for a region outside the table, when the line itself stays as it is.
          outcome.defaultRegionPresent = true;
          if (validRegion && (empty || reset != 0)) {
            line = lastEquals == 0 ? line + "=" + region : line.substr(0, lastEquals + 1) + region;
          }
        } else if (empty) {
          // A filled line is only written, not stored: its folder keeps what an earlier line gave
          // it, or the fallback below.
          std::string fill = programDir;
          if (key->fill == Fill::kRedesign) fill += "kelm__redesign_lists\\";
          if (key->fill == Fill::kLc) fill += "kelm__LC_lists\\";
          // With a 980-character program folder the LC default has 995 characters and fits, while
          // the redesign one has 1001 and leaves the line untouched, trailing blanks included.
          if (fill.size() <= 999) line = line.substr(0, lastEquals + 1) + fill;
        } else if (std::string* slot = folders.Slot(key->folder)) {
          const std::string cutLine = line.substr(0, cut);
          // The stored value starts after the first '=', unlike the test for emptiness, which uses
          // the last: "LCPATH=a=b" stores "a=b\".
          const std::size_t firstEquals = cutLine.find('=');
          if (firstEquals != std::string::npos && firstEquals + 1 < cutLine.size()) {
            std::string value = cutLine.substr(firstEquals + 1);
            const char last = value.back();
            if (last != '\\' && last != '/' && last != ':') value += '\\';
            *slot = value;
          }
        }
      }
    }
    outcome.bytes += line + lineBreak;
  }

  // Only a DefaultRegion inside the section counts, so one elsewhere does not stop this. Empty
  // content gets the CR LF first as well.
  if (!outcome.defaultRegionPresent && validRegion) {
    if (outcome.bytes.empty() || outcome.bytes.back() != '\n') outcome.bytes += "\r\n";
    outcome.bytes += "DefaultRegion=" + region + "\r\n";
  }

  // Without a folder the three library paths are bare file names and shapeDbDir stays empty, while
  // the other folders fall back on the program folder or a folder in it.
  SettingsModelFields& fields = outcome.fields;
  fields.shapeDbDir = folders.shape;
  fields.legacyShapeDbPath = InFolder(folders.shape, "kelmdb32.fil");
  fields.movingLoadLibPath = InFolder(folders.movingLoad, "ml_lib32.fil");
  fields.spectraLibPath = InFolder(folders.spectra, "rspect32.fil");
  fields.woodDbDir = folders.wood.empty() ? programDir : folders.wood;
  fields.redesignListDir = folders.redesign.empty() ? programDir + "kelm__redesign_lists\\" : folders.redesign;
  fields.lcListDir = folders.lc.empty() ? programDir + "kelm__LC_lists\\" : folders.lc;
  return outcome;
}
