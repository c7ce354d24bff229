// The words of a run's log block and record that kelmdbrestore reads back:
// one table, shared by the run that writes them (convert/run_log.cpp,
// runlog/result_record.cpp) and the commands that read them, so that a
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

// The restore of a kept run, as list gives it and status decides by it.
constexpr const char* kRestoreRestored = "restored";
constexpr const char* kRestorePartlyRestored = "partly_restored";
constexpr const char* kRestoreStopped = "restore_stopped";
