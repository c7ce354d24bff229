// The words of a run's log block and record that kelmdbrestore reads back:
// one table, shared by the run that writes them (convert/run_log.cpp,
// record/result_record.cpp) and the commands that read them, so that a
// word cannot drift between writer and reader.
#pragma once

// Events of a block's lines.
constexpr const char* kEventMerged = "merged";
constexpr const char* kEventWaits = "waits";
constexpr const char* kEventStopped = "stopped";
constexpr const char* kEventInterrupted = "interrupted";

// A run's result, on its block's end line and in its record; status gives
// the same words for the same states.
constexpr const char* kResultDone = "done";
constexpr const char* kResultIncomplete = "incomplete";
constexpr const char* kResultStopped = "stopped";

// What became of a shipped file, on its record's fate line.
constexpr const char* kFateInstalled = "installed";
constexpr const char* kFateMerged = "merged";
constexpr const char* kFateNotNeeded = "not_needed";
constexpr const char* kFateWaits = "waits";
constexpr const char* kFateGoes = "goes";
constexpr const char* kFateWords[] = {kFateInstalled, kFateMerged, kFateNotNeeded, kFateWaits, kFateGoes};

// The words of a restore's state are the restore journal's own
// (RestoreStateWord, restore/restore_journal.h).
