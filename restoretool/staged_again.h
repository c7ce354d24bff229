// The update a restore staged again: the staged files a restored run had
// taken are back in their staging folders, and the run's own command does
// the update again. Said by status, list, show and the restore's end line.
#pragma once

#include <cstdint>
#include <string>

#include "restoretool/run_history.h"

struct StagedAgain {
  std::int64_t files = 0;  // the staged files its restore put back; 0: none, or a run made since took them
  std::string redo;        // kelmdbconv with the run's own arguments; "" when its block does not read
};

// For the kept run `run` of `history`: the staged files its ended restore
// put back, while no run made since (every newer kept run is restored too)
// has taken them again.
StagedAgain StagedAgainOf(const RunHistory& history, const KeptRun& run);

// The command that does the run `run` again: kelmdbconv with the run's own
// arguments, from its copy of its log block; "" when that does not read.
std::string RedoCommandOf(const KeptRun& run);

class RunLogLine;
class JsonObject;
// Adds `staged_again=N redo="..."` to a line of status, list or show, when
// the update is staged again; nothing when it is not.
void AddStagedAgain(RunLogLine& line, const StagedAgain& again);
// The same as JSON keys, always given: "staged_again" (0 when not) and
// "redo" ("" when not).
void AddStagedAgain(JsonObject& o, const StagedAgain& again);
