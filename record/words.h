// The words of a run's log block and its record, and of the lines
// kelmdbrestore writes and reads back about them: every event, reason,
// fate, result and key, spelled here once. The run that writes them
// (convert/run_log.cpp, through record/block_lines.h and
// record/result_record.h) and the commands that read them take them from
// this table, so that a word cannot drift between a writer and a reader.
//
// The journal's own keys are the journal's format (journal/); the restore
// journal's state words are the restore journal's (RestoreStateWord,
// restore/restore_journal.h).
#pragma once

// Events: the first word of a line.
// What a step did about a file (outcome_words.h's EventWord gives them).
constexpr const char* kEventInstalled = "installed";
constexpr const char* kEventReplaced = "replaced";
constexpr const char* kEventMerged = "merged";
constexpr const char* kEventKept = "kept";
constexpr const char* kEventBackedUp = "backed_up";
constexpr const char* kEventRemoved = "removed";
constexpr const char* kEventCreated = "created";
constexpr const char* kEventMadeNormal = "made_normal";
constexpr const char* kEventWaits = "waits";
constexpr const char* kEventLeft = "left";
constexpr const char* kEventSkipped = "skipped";
// The block's other lines.
constexpr const char* kEventStart = "start";
constexpr const char* kEventInterrupted = "interrupted";
constexpr const char* kEventStopped = "stopped";
constexpr const char* kEventSettings = "settings";
constexpr const char* kEventFilled = "filled";
constexpr const char* kEventRegion = "region";
constexpr const char* kEventUses = "uses";
constexpr const char* kEventJournal = "journal";
constexpr const char* kEventRetired = "retired";
constexpr const char* kEventEnd = "end";
// The record's lines; its name lines are named by the names' kind
// (kKeyCarried, kKeySuperseded, kKeyDiffering, kKeyDropped).
constexpr const char* kEventRecord = "record";
constexpr const char* kEventResult = "result";
constexpr const char* kEventFate = "fate";
// The lines kelmdbrestore prints.
constexpr const char* kEventRun = "run";
constexpr const char* kEventFolder = "folder";
constexpr const char* kEventMadeElsewhere = "made_elsewhere";
constexpr const char* kEventRunning = "running";
constexpr const char* kEventNotRead = "not_read";

// A run's result, on its block's end line and in its record; status gives
// the same words for the same states.
constexpr const char* kResultDone = "done";
constexpr const char* kResultIncomplete = "incomplete";
constexpr const char* kResultStopped = "stopped";

// Where a kept run stands, its restore aside: its copy of its block is
// whole, or has its first lines only.
constexpr const char* kRunFinished = "finished";
constexpr const char* kRunInterrupted = kEventInterrupted;

// What became of a shipped file, on its record's fate line.
constexpr const char* kFateNothingStaged = "nothing_staged";
constexpr const char* kFateInstalled = kEventInstalled;
constexpr const char* kFateMerged = kEventMerged;
constexpr const char* kFateNotNeeded = "not_needed";
constexpr const char* kFateWaits = kEventWaits;
constexpr const char* kFateGoes = "goes";
constexpr const char* kFateWords[] = {kFateInstalled, kFateMerged, kFateNotNeeded, kFateWaits, kFateGoes};

// Reasons (outcome_words.h's ReasonWord gives those of a step's outcome).
constexpr const char* kReasonIdentical = "identical";
constexpr const char* kReasonNotNewer = "not_newer";
constexpr const char* kReasonUsersOwn = "users_own";
constexpr const char* kReasonShippedMalformed = "shipped_malformed";
constexpr const char* kReasonMalformed = "malformed";
constexpr const char* kReasonIsFolder = "is_folder";
constexpr const char* kReasonFolderMissing = "folder_missing";
constexpr const char* kReasonReservedFolder = "reserved_folder";
constexpr const char* kReasonNotTaken = "not_taken";
constexpr const char* kReasonLocked = "locked";
constexpr const char* kReasonUnreadable = "unreadable";
constexpr const char* kReasonPathTooLong = "path_too_long";
constexpr const char* kReasonCopyFailed = "copy_failed";
constexpr const char* kReasonNoBackup = "no_backup";
constexpr const char* kReasonNoJournal = "no_journal";
constexpr const char* kReasonRemoveFailed = "remove_failed";
constexpr const char* kReasonReferenceMissing = "reference_missing";
constexpr const char* kReasonReferenceUnreadable = "reference_unreadable";
constexpr const char* kReasonHardLinked = "hard_linked";
constexpr const char* kReasonNotAFile = "not_a_file";
constexpr const char* kReasonInvalidName = "invalid_name";
constexpr const char* kReasonCaseDuplicate = "case_duplicate";
// A folder that could not be made, by the error that stopped it.
constexpr const char* kReasonDiskFull = "disk_full";
constexpr const char* kReasonNoRights = "no_rights";
constexpr const char* kReasonFolderNotMade = "folder_not_made";
// The block's own reasons.
constexpr const char* kReasonOutOfMemory = "out_of_memory";
constexpr const char* kReasonRunNumberDoesNotFit = "run_number_does_not_fit";
constexpr const char* kReasonOutside0To8 = "outside_0_8";
// The restore tool's: a run folder made in another program folder.
constexpr const char* kReasonMadeElsewhere = kEventMadeElsewhere;

// The settings file's state, on the settings line.
constexpr const char* kSettingsMissing = "missing";
constexpr const char* kSettingsUnchanged = "unchanged";
constexpr const char* kSettingsRewritten = "rewritten";
constexpr const char* kSettingsNotWritten = "not_written";
constexpr const char* kSettingsUnreadable = kReasonUnreadable;
constexpr const char* kSettingsPathTooLong = kReasonPathTooLong;

// How the region line's DefaultRegion came to be.
constexpr const char* kRegionWritten = "written";
constexpr const char* kRegionAppended = "appended";
constexpr const char* kRegionNotUsed = "not_used";
constexpr const char* kRegionSetting = "DefaultRegion";

// A flag's value.
constexpr const char* kYes = "yes";
constexpr const char* kNo = "no";

// Keys.
// The start line.
constexpr const char* kKeyVersion = "version";
constexpr const char* kKeyRun = "run";
constexpr const char* kKeyArgs = "args";
constexpr const char* kKeyRegion = "region";
constexpr const char* kKeyRegionName = "region_name";
constexpr const char* kKeyReset = "reset";
constexpr const char* kKeyProgramDir = "program_dir";
constexpr const char* kKeyCwd = "cwd";
constexpr const char* kKeyProgram = "program";  // "kelmdbrestore" on a restore's block
// The interrupted line: when the run before was started.
constexpr const char* kKeyStarted = "started";
// Free text on a line, for its reader.
constexpr const char* kKeyNote = "note";
// The stopped line: the part a run out of memory stopped in.
constexpr const char* kKeyDuring = "during";
// The settings, filled and region lines.
constexpr const char* kKeyFile = "file";
constexpr const char* kKeyKey = "key";
constexpr const char* kKeyValue = "value";
constexpr const char* kKeyHow = "how";
constexpr const char* kKeyIndex = "index";
// The uses and folder lines.
constexpr const char* kKeyWhat = "what";
// The journal line.
constexpr const char* kKeyEntries = "entries";
// A step's lines.
constexpr const char* kKeyStep = "step";
constexpr const char* kKeyPath = "path";
constexpr const char* kKeyShipped = "shipped";
constexpr const char* kKeyFrom = "from";
constexpr const char* kKeyTo = "to";
constexpr const char* kKeyOther = "other";  // the other file of an event that names none of those
constexpr const char* kKeyReason = "reason";
constexpr const char* kKeyReference = "reference";
constexpr const char* kKeySetting = "setting";
constexpr const char* kKeyCheck = "check";
// A path the reason is about, always absolute: the path too long; an entry
// whose name has a `\` in it, as its folder's path, a `\` and the name.
constexpr const char* kKeyDetailPath = "detail_path";
// Earlier versions' one key for a path, a name or prose: read as
// detail_path= or note= (record/earlier_keys.h), never written.
constexpr const char* kKeyDetail = "detail";
constexpr const char* kKeyError = "error";
constexpr const char* kKeyErrorText = "error_text";
constexpr const char* kKeyWasReadOnly = "was_read_only";
constexpr const char* kKeyLinks = "links";
// A merge's counts (the kinds of its names are the same words).
constexpr const char* kKeyShippedRecords = "shipped_records";
constexpr const char* kKeyCarried = "carried";
constexpr const char* kKeySuperseded = "superseded";
constexpr const char* kKeyDiffering = "differing";
constexpr const char* kKeyDropped = "dropped";
// A merge's names, as its log line lists them.
constexpr const char* kKeyCarriedNames = "carried_names";
constexpr const char* kKeySupersededNames = "superseded_names";
constexpr const char* kKeyDifferingNames = "differing_names";
constexpr const char* kKeyDroppedNames = "dropped_names";
// The end line (and the event words, each with its total).
constexpr const char* kKeyResult = "result";
constexpr const char* kKeyWaiting = "waiting";
constexpr const char* kKeyFailed = "failed";
constexpr const char* kKeyTookMs = "took_ms";
constexpr const char* kKeyEvents = "events";
// The record's lines.
constexpr const char* kKeyFate = "fate";
constexpr const char* kKeyStaged = "staged";
constexpr const char* kKeyName = "name";
constexpr const char* kKeyLines = "lines";

// The keys of the lines kelmdbrestore prints (and of its JSON objects,
// where they say the same).
constexpr const char* kKeyState = "state";
constexpr const char* kKeyFolder = "folder";
constexpr const char* kKeyLeft = "left";
constexpr const char* kKeyInterruptedBefore = "interrupted_before";
constexpr const char* kKeyMoved = "moved";
constexpr const char* kKeyMadeIn = "made_in";
constexpr const char* kKeyHere = "here";
constexpr const char* kKeySource = "source";
constexpr const char* kKeyProblem = "problem";
constexpr const char* kKeyCopy = "copy";
constexpr const char* kKeyNow = "now";
constexpr const char* kKeyGet = "get";
constexpr const char* kKeyChanges = "changes";
constexpr const char* kKeyJournal = kEventJournal;
constexpr const char* kKeyRunFolders = "run_folders";

// The restore's block in the log, and the lines kelmdbrestore prints about
// a restore and a get.
constexpr const char* kRestoreToolName = "kelmdbrestore";  // the start line's program=
constexpr const char* kEventRestored = "restored";
constexpr const char* kEventFailed = "failed";
constexpr const char* kEventRefused = "refused";
constexpr const char* kEventWouldFail = "would_fail";
constexpr const char* kEventWritten = "written";
// A restore's result, on its end line.
constexpr const char* kRestoreDone = kResultDone;
constexpr const char* kRestorePartial = "partial";
constexpr const char* kRestoreFailed = kEventFailed;
// How a restored entry was put back, on its line's how=.
constexpr const char* kHowNothing = "nothing";
constexpr const char* kHowFlagAndTime = "flag_and_time";
constexpr const char* kHowWrittenBack = "written_back";
constexpr const char* kHowRemoved = kEventRemoved;
constexpr const char* kHowFolderRemoved = "folder_removed";
constexpr const char* kHowLeft = kEventLeft;
constexpr const char* kKeyEntry = "entry";
constexpr const char* kKeyAction = "action";
constexpr const char* kKeyLine = "line";
constexpr const char* kKeyEarlier = "earlier";
constexpr const char* kKeyRestored = kEventRestored;
constexpr const char* kKeyKept = kEventKept;
constexpr const char* kKeyOutsideRunFolders = "outside_run_folders";
constexpr const char* kKeyDamagedLines = "damaged_lines";
constexpr const char* kKeyDryRun = "dry_run";
constexpr const char* kKeyWritableBy = "writable_by";
constexpr const char* kKeyAsBeforeRun = "as_before_run";
constexpr const char* kWhatTemporaryFile = "temporary_file";
constexpr const char* kReasonAccessDenied = "access_denied";
constexpr const char* kReasonCannotWrite = "cannot_write";
constexpr const char* kReasonWritableByOthers = "writable_by_others";
constexpr const char* kReasonWritersUnknown = "writers_unknown";
// Where status found what it says.
constexpr const char* kSourceNothing = "nothing";
constexpr const char* kSourceLog = "log";
constexpr const char* kSourceRunFolder = "run_folder";
constexpr const char* kSourceMarker = "marker";

// Whether a run's change can be put back now, as show says it.
constexpr const char* kNowUnchangedSince = "unchanged_since";
constexpr const char* kNowAsBefore = "as_before";
constexpr const char* kNowRestored = kEventRestored;
constexpr const char* kNowNotReached = "not_reached";
// Not known: an entry whose file cannot be read, a stop whose reason no
// line gives.
constexpr const char* kUnknown = "unknown";
// An entry left, the restore journal's words (LeftReasonWord).

// The records of a file, as diff and salvage tell them.
// The formats.
constexpr const char* kFormatShapeDatabase = "shape_database";
constexpr const char* kFormatMovingLoadLibrary = "moving_load_library";
constexpr const char* kFormatSpectraLibrary = "spectra_library";
// What a run did to a record (the merges' own words, and two of diff's).
constexpr const char* kRecordSuperseded = "superseded";
constexpr const char* kRecordDiffering = "differing";
constexpr const char* kRecordDropped = "dropped";
constexpr const char* kRecordCarried = "carried";
constexpr const char* kRecordNew = "new";
// A record's fields.
constexpr const char* kFieldName = "name";
constexpr const char* kFieldInteger = "integer";
constexpr const char* kFieldValue = "value";
constexpr const char* kFieldVersionSlot = "version_slot";
constexpr const char* kFieldItems = "items";
constexpr const char* kFieldItem = "item";
// Which bytes of a file diff read for after the run.
constexpr const char* kAfterNow = "now";                // the file as it is, which the run left
constexpr const char* kAfterKeptCopy = "kept_copy";     // a later run's pre-run copy of it
constexpr const char* kAfterNotKept = "not_kept";       // changed since, and no copy holds it
// salvage's keys.
constexpr const char* kKeyRecordsRead = "records_read";
constexpr const char* kKeyStoppedAt = "stopped_at";
// diff's keys.
constexpr const char* kKeyFormat = "format";
constexpr const char* kKeyField = "field";
constexpr const char* kKeyBefore = "before";
constexpr const char* kKeyAfter = "after";
constexpr const char* kKeyRecordsBefore = "records_before";
constexpr const char* kKeyRecordsAfter = "records_after";
constexpr const char* kBeforePreRunCopy = "pre_run_copy";  // the run's pre-run copy
constexpr const char* kBeforeNone = "none";                // there was no file before the run
constexpr const char* kBeforeMigratedFrom = "migrated_from";  // none; the database the run migrated into it
// salvage's line.
constexpr const char* kEventSalvaged = "salvaged";
// A moved installation: the restore's line for a newer run made in another
// program folder that it passes over.
constexpr const char* kEventPassedOver = "passed_over";
// A moved installation named (`restore RUN --moved-from OLD[=NEW]`): each
// path of the run mapped, before the restore's other lines
// (`mapped from=OLD path=NEW`), and a mapping refused.
constexpr const char* kEventMapped = "mapped";
constexpr const char* kReasonMoveRefused = "move_refused";
// status: a setting of kelm2dw.ini that names a folder under the program
// folder the installation was moved from.
constexpr const char* kEventStaleSetting = "stale_setting";
constexpr const char* kKeyMovedFrom = "moved_from";
// A restore that put back the staged files its run kept: the update is
// staged again, and the command that does it again is given.
constexpr const char* kConvertToolName = "kelmdbconv";
constexpr const char* kKeyStagedAgain = "staged_again";
constexpr const char* kKeyRedo = "redo";
// take: the records of a run's pre-run copy put back into the file as it
// is now, a run of its own (its block's start line names the run taken
// from with take_of=).
constexpr const char* kCommandTake = "take";
constexpr const char* kKeyTakeOf = "take_of";
constexpr const char* kEventTaken = "taken";
constexpr const char* kKeyAs = "as";
constexpr const char* kKeyTaken = kEventTaken;
// Why a take left a record as it is.
constexpr const char* kTakeAsBefore = kNowAsBefore;          // it holds its values from before the run
constexpr const char* kTakeChangedSince = "changed_since";   // it was changed since the run
constexpr const char* kTakeAfterNotKept = kAfterNotKept;     // the file changed since, and no copy holds it as the run left it
// status: the installation's health as it is when asked. The machine, each
// program's version, the shipped files still staged (with the reason the
// last run that dealt with each gave), the operations that failed, a
// settings file that could not be read, and each shape database and library
// of the run's folders as it reads now.
constexpr const char* kKeyHost = "host";
constexpr const char* kKeyPrograms = "programs";
constexpr const char* kKeyStagedFiles = "staged_files";
constexpr const char* kKeyEvent = "event";
constexpr const char* kKeyFailedOperations = "failed_operations";
constexpr const char* kKeySettingsUnreadable = "settings_unreadable";
constexpr const char* kKeyDatabases = "databases";
constexpr const char* kKeyRecords = "records";
constexpr const char* kKeyReadable = "readable";
// history: every kept version of one file, newest first.
constexpr const char* kEventHistory = "history";
constexpr const char* kEventVersion = "version";
constexpr const char* kKeyVersions = "versions";
constexpr const char* kKeySize = "size";
constexpr const char* kKeyHash = "hash";
constexpr const char* kKeyLastWrite = "last_write";
constexpr const char* kKeyRunStarted = "run_started";
constexpr const char* kKeySameAsRun = "same_as_run";
constexpr const char* kKeyKeptIn = "kept_in";  // the file that holds a version's bytes
constexpr const char* kVersionNow = "now";                  // the file as it is
constexpr const char* kVersionPreRunCopy = kBeforePreRunCopy;  // a kept run's copy of it from before the run
constexpr const char* kVersionBackup = "backup";            // the backup a run wrote beside it
constexpr const char* kCopyKept = "kept";                   // the pre-run copy holds its bytes
