/*
 * Turns each entry the search passed over into one kLeft outcome, in the order the search gives
 * them.
 */
#include "install/left_entries.h"

#include "fileio/full_path.h"
#include "fileio/path_rules.h"

Outcomes LeftEntries(const std::string& folder, const FolderSearch& search) {
  Outcomes out;
  // Stripped first because the paths below add their own `\`; a separator left on `folder` would
  // be doubled.
  const std::string base = WithoutTrailingSeparators(folder);
  for (const FolderSearch::PassedOver& entry : search.passedOver()) {
    FileOutcome o;
    o.event = Event::kLeft;
    if (entry.why == FolderSearch::Unlike::kSeparatorInName) {
      o.other = base;
      o.reason = Reason::kInvalidName;
      // The folder's full path and the name as it holds it, never resolved.
      o.detailPath = FullPath(base) + "\\" + entry.name;
    } else {
      o.other = base + "\\" + entry.name;
      o.reason = Reason::kCaseDuplicate;
    }
    out.push_back(std::move(o));
  }
  return out;
}
