/*
 * Pairs a file's records before and after a run by name and tells what became of each. The first
 * loop pairs each earlier record with the first later one of its name still free; the second takes
 * those left unpaired as new. The matched flags link the two, so names narrows only what is
 * returned, never the pairing.
 */
#include "restoretool/record_diff.h"

#include "platform/case_fold.h"
#include "record/words.h"

namespace {

bool Listed(const std::vector<std::string>& list, const std::string& name) {
  for (const std::string& n : list)
    if (plat::SameFolded(n, name)) return true;
  return false;
}

}  // namespace

std::vector<RecordDiff> DiffRecords(const RecordFileFormat& format, const std::vector<std::string>& before,
                                    const std::vector<std::string>& after, const RecordedMerge* merge,
                                    const std::vector<std::string>& names) {
  std::vector<RecordDiff> diffs;
  std::vector<bool> matched(after.size(), false);
  const auto wanted = [&](const std::string& name) { return names.empty() || Listed(names, name); };
  for (const std::string& record : before) {
    RecordDiff d;
    d.name = RecordName(format, record);
    // With two records of one name before and one after, the first is paired and the second comes
    // out as dropped.
    std::size_t at = 0;
    while (at < after.size() && (matched[at] || !RecordNamed(format, after[at], d.name))) ++at;
    if (at == after.size()) {
      d.what = kRecordDropped;
      d.fields = RecordFields(format, record);
    } else {
      matched[at] = true;
      const std::vector<RecordField> was = RecordFields(format, record);
      const std::vector<RecordField> is = RecordFields(format, after[at]);
      bool values = false;  // a field other than a shape's version slot differs
      // The field lists may differ in length; a field missing on one side counts as empty text.
      for (std::size_t i = 0; i < was.size() || i < is.size(); ++i) {
        const std::string field = i < was.size() ? was[i].name : is[i].name;
        const std::string old = i < was.size() ? was[i].value : "";
        const std::string now = i < is.size() ? is[i].value : "";
        if (old == now) continue;
        d.changes.push_back({field, old, now});
        if (field != kFieldVersionSlot) values = true;
      }
      // A name field that differs after its first NUL only is the same name.
      const std::string wasField = record.substr(0, format.nameSize());
      const std::string isField = after[at].substr(0, format.nameSize());
      if (wasField != isField && RecordName(format, record) == RecordName(format, after[at])) {
        d.changes.insert(d.changes.begin(), {kFieldName, NameFieldText(wasField), NameFieldText(isField)});
        values = true;
      }
      const bool superseded = merge && Listed(merge->superseded, d.name);
      // Differing values go before the merge's word. A record whose version slot alone changed is
      // still carried or superseded, though its changes are not empty.
      d.what = values ? kRecordDiffering : superseded ? kRecordSuperseded : kRecordCarried;
    }
    if (wanted(d.name)) diffs.push_back(std::move(d));
  }
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (matched[i]) continue;
    RecordDiff d;
    d.what = kRecordNew;
    d.name = RecordName(format, after[i]);
    d.fields = RecordFields(format, after[i]);
    if (wanted(d.name)) diffs.push_back(std::move(d));
  }
  return diffs;
}
