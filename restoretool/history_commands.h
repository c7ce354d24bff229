// The commands that tell what the runs did, changing nothing: status, list
// and show. Each says it in plain lines in the log's words, or, with
// --json, as one JSON object whose "schema" is kToolJsonSchema.
#pragma once

#include <string>

#include "record/log_reading.h"
#include "journal/run_store.h"
#include "restoretool/tool_arguments.h"

// The number of the JSON output's form: fields may be added; a change to
// a field there already gives a new number.
constexpr int kToolJsonSchema = 2;
// status's: 3 added the installation's health (host, programs,
// staged_files, failed_operations, settings_unreadable, databases).
constexpr int kStatusJsonSchema = 3;
// show's: 3 gave a waiting file's `detail` as `detail_path` (a path, always
// absolute) and `note` (prose).
constexpr int kShowJsonSchema = 3;

// The schema number of `command`'s JSON.
inline int JsonSchemaOf(const std::string& command) {
  if (command == "status") return kStatusJsonSchema;
  if (command == "show") return kShowJsonSchema;
  return kToolJsonSchema;
}

// The exit code of list, show, get and restore --dry-run while a run is at
// work.
constexpr int kToolAtWork = kToolFailed;

// For a command that only reads (list, show, get, restore --dry-run):
// tries the runs' lock without waiting and holds it in `lock` for the
// command, so that what it reads is not being written. True, having said
// so (a `running` line, or its JSON object with --json), while kelmdbconv
// or kelmdbrestore holds it: the command then reads no user's file and
// stops with kToolAtWork. A lock that cannot be tried for another reason
// (no runs folder, no rights) does not stop it.
bool AnotherProgramAtWork(const ToolArguments& arguments, const char* command, RunLock* lock,
                          const ToolOutput& out);

// A log line's fields as a JSON object: "error" (the system's number) as
// a number, every other field as text.
std::string LogFieldsJson(const LogRecord& line);

// kelmdbrestore status: the last run's result in one line; the exit code
// the result's in the status codes' table (restoretool/run_state.h).
int StatusCommand(const ToolArguments& arguments, const ToolOutput& out);

// kelmdbrestore list: the kept runs, newest first; 2 when there are none.
int ListCommand(const ToolArguments& arguments, const ToolOutput& out);

// kelmdbrestore show [RUN]: what a run did to each file, whether each can
// be put back, and the shipped files that still wait; 2 when there is no
// such run.
int ShowCommand(const ToolArguments& arguments, const ToolOutput& out);
