#include "record/outcome_words.h"

#include "record/log_words.h"

const char* EventWord(Event event) {
  switch (event) {
    case Event::kInstalled: return "installed";
    case Event::kReplaced: return "replaced";
    case Event::kMerged: return kEventMerged;
    case Event::kKept: return "kept";
    case Event::kBackedUp: return "backed_up";
    case Event::kRemoved: return "removed";
    case Event::kCreated: return "created";
    case Event::kMadeNormal: return "made_normal";
    case Event::kWaits: return kEventWaits;
    case Event::kLeft: return "left";
    case Event::kSkipped: return "skipped";
  }
  return "event";
}

const Event kEventsInTotals[11] = {Event::kInstalled, Event::kReplaced,   Event::kMerged, Event::kKept,
                                 Event::kBackedUp,  Event::kRemoved,    Event::kCreated, Event::kMadeNormal,
                                 Event::kWaits,     Event::kLeft,       Event::kSkipped};

const char* ReasonWord(Reason reason) {
  switch (reason) {
    case Reason::kNone: return "";
    case Reason::kIdentical: return "identical";
    case Reason::kNotNewer: return "not_newer";
    case Reason::kUsersOwn: return "users_own";
    case Reason::kShippedMalformed: return "shipped_malformed";
    case Reason::kMalformed: return "malformed";
    case Reason::kIsFolder: return "is_folder";
    case Reason::kFolderMissing: return "folder_missing";
    case Reason::kReservedFolder: return "reserved_folder";
    case Reason::kNotTaken: return "not_taken";
    case Reason::kLocked: return "locked";
    case Reason::kUnreadable: return "unreadable";
    case Reason::kPathTooLong: return "path_too_long";
    case Reason::kCopyFailed: return "copy_failed";
    case Reason::kNoBackup: return "no_backup";
    case Reason::kNoJournal: return "no_journal";
    case Reason::kRemoveFailed: return "remove_failed";
    case Reason::kReferenceMissing: return "reference_missing";
    case Reason::kReferenceUnreadable: return "reference_unreadable";
    case Reason::kHardLinked: return "hard_linked";
    case Reason::kNotAFile: return "not_a_file";
    case Reason::kInvalidName: return "invalid_name";
    case Reason::kCaseDuplicate: return "case_duplicate";
  }
  return "reason";
}

const char* FateWord(Fate fate) {
  switch (fate) {
    case Fate::kNothingStaged: return "nothing_staged";
    case Fate::kInstalled: return kFateInstalled;
    case Fate::kMerged: return kFateMerged;
    case Fate::kNotNeeded: return kFateNotNeeded;
    case Fate::kWaits: return kFateWaits;
    case Fate::kGoes: return kFateGoes;
  }
  return "fate";
}
