/*
 * Gives each event, reason and fate its word, and pairs each merge count with its key. The words
 * themselves are constants from record/words.h; the code here only chooses among them. The reader
 * in result_record.cpp checks the fate and reason words of a record it reads back, and both it and
 * the writer walk kMergeCountKeys, so a change to a word or a key must suit both.
 */
#include "record/outcome_words.h"

#include "record/words.h"

// No default case, so a compiler that warns about unhandled enumerators can point at an event
// added without a word. kUnknown answers a value that has no case.
const char* EventWord(Event event) {
  switch (event) {
    case Event::kInstalled: return kEventInstalled;
    case Event::kReplaced: return kEventReplaced;
    case Event::kMerged: return kEventMerged;
    case Event::kKept: return kEventKept;
    case Event::kBackedUp: return kEventBackedUp;
    case Event::kRemoved: return kEventRemoved;
    case Event::kCreated: return kEventCreated;
    case Event::kMadeNormal: return kEventMadeNormal;
    case Event::kWaits: return kEventWaits;
    case Event::kLeft: return kEventLeft;
    case Event::kSkipped: return kEventSkipped;
  }
  return kUnknown;
}

// The size is fixed: with one event too few in the list, the last element would be zero, which
// reads as kInstalled a second time.
const Event kEventsInTotals[11] = {Event::kInstalled, Event::kReplaced,   Event::kMerged, Event::kKept,
                                 Event::kBackedUp,  Event::kRemoved,    Event::kCreated, Event::kMadeNormal,
                                 Event::kWaits,     Event::kLeft,       Event::kSkipped};

// kNone gives an empty string, and the record's writer leaves out a reason that is empty. The
// other words must keep to a-z and `_`, or IsWord in result_record.cpp refuses the record.
const char* ReasonWord(Reason reason) {
  switch (reason) {
    case Reason::kNone: return "";
    case Reason::kIdentical: return kReasonIdentical;
    case Reason::kNotNewer: return kReasonNotNewer;
    case Reason::kUsersOwn: return kReasonUsersOwn;
    case Reason::kShippedMalformed: return kReasonShippedMalformed;
    case Reason::kMalformed: return kReasonMalformed;
    case Reason::kIsFolder: return kReasonIsFolder;
    case Reason::kFolderMissing: return kReasonFolderMissing;
    case Reason::kReservedFolder: return kReasonReservedFolder;
    case Reason::kNotTaken: return kReasonNotTaken;
    case Reason::kLocked: return kReasonLocked;
    case Reason::kUnreadable: return kReasonUnreadable;
    case Reason::kPathTooLong: return kReasonPathTooLong;
    case Reason::kCopyFailed: return kReasonCopyFailed;
    case Reason::kNoBackup: return kReasonNoBackup;
    case Reason::kNoJournal: return kReasonNoJournal;
    case Reason::kRemoveFailed: return kReasonRemoveFailed;
    case Reason::kReferenceMissing: return kReasonReferenceMissing;
    case Reason::kReferenceUnreadable: return kReasonReferenceUnreadable;
    case Reason::kHardLinked: return kReasonHardLinked;
    case Reason::kNotAFile: return kReasonNotAFile;
    case Reason::kInvalidName: return kReasonInvalidName;
    case Reason::kCaseDuplicate: return kReasonCaseDuplicate;
    case Reason::kDiskFull: return kReasonDiskFull;
    case Reason::kNoRights: return kReasonNoRights;
    case Reason::kFolderNotMade: return kReasonFolderNotMade;
  }
  return kUnknown;
}

const char* FateWord(Fate fate) {
  switch (fate) {
    case Fate::kNothingStaged: return kFateNothingStaged;
    case Fate::kInstalled: return kFateInstalled;
    case Fate::kMerged: return kFateMerged;
    case Fate::kNotNeeded: return kFateNotNeeded;
    case Fate::kWaits: return kFateWaits;
    case Fate::kGoes: return kFateGoes;
  }
  return kUnknown;
}

// One row too few would leave a null key and a null member pointer at the end, which the record's
// loops would then use.
const MergeCountKey kMergeCountKeys[5] = {{kKeyShippedRecords, &MergeCounts::shipped},
                                          {kKeyCarried, &MergeCounts::carried},
                                          {kKeySuperseded, &MergeCounts::superseded},
                                          {kKeyDiffering, &MergeCounts::differing},
                                          {kKeyDropped, &MergeCounts::dropped}};
