/*
 * Makes one pass over the settings content that both collects stored folders and edits lines in
 * place. ProcessSettingsBytes copies the input, finds the product section and lets SectionReader
 * walk its lines, then derives the run's fields from the folders collected. For a line that
 * matches a key, Apply decides whether to fill it, record the region or store its folder. The
 * input itself is not modified, so a caller can compare it with the outcome to see whether
 * anything changed.
 */
#include "settings/settings_text.h"

#include <string_view>
#include <utility>

#include "fileio/path_rules.h"
#include "record/words.h"
#include "settings/region_table.h"
#include "settings/setting_line.h"
#include "settings/settings_edit.h"
#include "settings/settings_fields.h"
#include "settings/settings_keys.h"

namespace {

// One line of the content: [begin, end) is the line as read, `next` the
// start of the line after its line break.
struct LineSpan {
  std::size_t begin;
  std::size_t end;
  std::size_t next;
};

LineSpan LineAt(const std::string& bytes, std::size_t begin) {
  const std::size_t feed = bytes.find('\n', begin);
  // A last line without a line feed has next equal to end, so its break counts as zero bytes and
  // the callers' loops finish.
  if (feed == std::string::npos) return {begin, bytes.size(), bytes.size()};
  // For "a\r\n" from 0 the feed is at 2, so end is 1 and next is 3. The feed > begin test keeps an
  // empty line from looking at the byte before it.
  const std::size_t end = (feed > begin && bytes[feed - 1] == '\r') ? feed - 1 : feed;
  return {begin, end, feed + 1};
}

std::string_view TextOf(const std::string& bytes, const LineSpan& line) {
  return std::string_view(bytes).substr(line.begin, line.end - line.begin);
}

// The offset of the first line after the product's section header, or npos
// when the content has no such section.
std::size_t FindProductSection(const std::string& bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const LineSpan line = LineAt(bytes, pos);
    // When the header is the last line this equals the content's size, and Read then has nothing
    // to do.
    if (IsProductSectionHeader(TextOf(bytes, line))) return line.next;
    pos = line.next;
  }
  return std::string::npos;
}

// Gives a pointer into `stored`, or nullptr for a key whose value the run does not keep.
std::string* FolderSlot(StoredFolders& stored, StoredFolder which) {
  switch (which) {
    case StoredFolder::kShapeDb: return &stored.shapeDb;
    case StoredFolder::kWoodDb: return &stored.woodDb;
    case StoredFolder::kMovingLoadLib: return &stored.movingLoadLib;
    case StoredFolder::kSpectraLib: return &stored.spectraLib;
    case StoredFolder::kRedesignList: return &stored.redesignList;
    case StoredFolder::kLcList: return &stored.lcList;
    case StoredFolder::kNone: break;
  }
  return nullptr;
}

// Walks the section while editing the same string, so positions must follow each rewrite. The
// content and programDir are held by reference and must outlive the reader.
class SectionReader {
 public:
  SectionReader(std::string& bytes, const std::string& programDir, std::int32_t regionIndex,
                std::int32_t resetRegionDefaults)
      : bytes_(bytes),
        programDir_(programDir),
        regionValid_(IsValidRegion(regionIndex)),
        regionName_(regionValid_ ? RegionTable[regionIndex] : ""),
        reset_(resetRegionDefaults != 0) {}

  // Reads the section from `pos` up to the next line that opens a section
  // or the end of the content.
  void Read(std::size_t pos) {
    while (pos < bytes_.size()) {
      const LineSpan line = LineAt(bytes_, pos);
      const std::string_view text = TextOf(bytes_, line);
      // Any section header stops the walk, a second product section included.
      if (!text.empty() && text[0] == '[') return;
      std::size_t lineEnd = line.end;
      if (!text.empty()) {
        if (const SettingKey* key = MatchSettingKey(text)) lineEnd = Apply(*key, text, line.end);
      }
      // Resumes after the possibly moved line end, adding the old break's width of 0, 1 or 2
      // bytes. If a fill moves the end from 6 to 11 before a CR LF, the next line starts at 13.
      pos = lineEnd + (line.next - line.end);
    }
  }

  const StoredFolders& stored() const { return stored_; }
  bool defaultRegionPresent() const { return defaultRegionPresent_; }
  bool regionWritten() const { return regionWritten_; }
  const std::string& regionName() const { return regionName_; }
  std::vector<WrittenSetting>& filled() { return filled_; }

 private:
  // Handles a key line; gives the line's end after any rewrite. `text`
  // refers into the content and is not used once the content changes.
  std::size_t Apply(const SettingKey& key, std::string_view text, std::size_t lineEnd) {
    const SettingLine value = AnalyseSettingLine(text);
    if (IsDefaultRegionKey(key)) {
      // Set even when the line is then left alone, because its presence is what prevents a second
      // region line from being appended.
      defaultRegionPresent_ = true;
      // An existing region is replaced only on a reset, and an invalid index changes nothing. A
      // key without '=' does not count as empty, so it too is written only on a reset.
      if (!regionValid_ || !(value.empty || reset_)) return lineEnd;
      regionWritten_ = true;
      // A line with no '=' keeps its letters: the value goes after them.
      if (!value.hasEquals) return RewriteSettingValue(bytes_, lineEnd, 0, "=" + regionName_);
      return RewriteSettingValue(bytes_, lineEnd, value.oldValueLength, regionName_);
    }
    if (value.empty) {
      const std::string fill = EmptyValue(key.whenEmpty);
      // A fill that is too long leaves the line as it was and is not reported in filled_.
      if (!PathFits(fill)) return lineEnd;
      // The key's name must be copied before the rewrite, which may invalidate `text`. The fill is
      // not put in stored_, so this run's fields still take their defaults for that key.
      filled_.push_back({std::string(text.substr(0, value.lastEquals)), fill});
      return RewriteSettingValue(bytes_, lineEnd, value.oldValueLength, fill);
    }
    // When a key is repeated, the last line with a value wins: "SHAPE=C:\a" followed by
    // "SHAPE=D:\b" stores "D:\b\".
    if (std::string* slot = FolderSlot(stored_, key.stores)) StoredSettingValue(text, value, slot);
    return lineEnd;
  }

  std::string EmptyValue(EmptyValueText which) const {
    switch (which) {
      case EmptyValueText::kRedesignListDir: return programDir_ + kRedesignListFolderName;
      case EmptyValueText::kLcListDir: return programDir_ + kLoadCombinationListFolderName;
      case EmptyValueText::kRegionName: return regionName_;
      case EmptyValueText::kProgramDir: break;
    }
    return programDir_;
  }

  std::string& bytes_;
  const std::string& programDir_;
  // Must stay declared before regionName_, whose initialiser reads it to avoid indexing the table
  // out of range.
  const bool regionValid_;
  const std::string regionName_;
  const bool reset_;
  StoredFolders stored_;
  bool defaultRegionPresent_ = false;
  bool regionWritten_ = false;
  std::vector<WrittenSetting> filled_;
};

}  // namespace

SettingsOutcome ProcessSettingsBytes(const std::string& bytes, const std::string& programDir,
                                     std::int32_t regionIndex, std::int32_t resetRegionDefaults) {
  SettingsOutcome outcome;
  outcome.bytes = bytes;
  SectionReader reader(outcome.bytes, programDir, regionIndex, resetRegionDefaults);
  // Searched in the input, yet the offset fits outcome.bytes because the two are still identical
  // here.
  const std::size_t section = FindProductSection(bytes);
  if (section != std::string::npos) reader.Read(section);
  outcome.fields = DeriveSettingsFields(reader.stored(), programDir);
  outcome.defaultRegionPresent = reader.defaultRegionPresent();
  outcome.filled = std::move(reader.filled());
  if (reader.regionWritten()) {
    outcome.regionWrite = RegionWrite::kWritten;
    outcome.region = reader.regionName();
  }
  // A region line that was found, written or not, rules this out, so kAppended never replaces
  // kWritten.
  if (!outcome.defaultRegionPresent && IsValidRegion(regionIndex)) {
    AppendSetting(outcome.bytes, kRegionSetting, RegionTable[regionIndex]);
    outcome.regionWrite = RegionWrite::kAppended;
    outcome.region = reader.regionName();
  }
  return outcome;
}
