// What the restore tool says of a run folder made in another program folder
// (journal/run_place.h): a restore there changes nothing.
#pragma once

#include <string>

#include "record/log_line.h"
#include "journal/run_place.h"

// Why nothing is done, naming both folders.
std::string MadeElsewhereNote(const RunPlaceCheck& place);

// Adds to `line` the fields that say so: made_in=<recorded folder>
// here=<this folder> note=<MadeElsewhereNote>.
RunLogLine& AddMadeElsewhere(RunLogLine& line, const RunPlaceCheck& place);
