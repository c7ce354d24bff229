/*
 * Words the note that a run folder belongs to another installation, and adds it to a log line.
 */
#include "restoretool/made_elsewhere.h"

#include "fileio/path_rules.h"
#include "record/words.h"

std::string MadeElsewhereNote(const RunPlaceCheck& place) {
  // Equal paths can still be different folders, and naming the same path twice would explain
  // nothing.
  const std::string made = PathKey(place.madeIn) == PathKey(place.here)
                               ? "another folder of the same name (a copy, or one put back from a backup)"
                               : place.madeIn;
  return "the run was made in " + made + ", not in " + place.here +
         "; a run folder belongs to the installation it was made in: nothing here is restored from it";
}

RunLogLine& AddMadeElsewhere(RunLogLine& line, const RunPlaceCheck& place) {
  return line.Field(kKeyMadeIn, place.madeIn).Field(kKeyHere, place.here).Field(kKeyNote, MadeElsewhereNote(place));
}
