// kelmdbrestore salvage: the records of a malformed shape database or
// library that still read whole, written to a new file beside it.
#pragma once

#include <string>

#include "formats/record_bytes.h"
#include "restoretool/tool_arguments.h"

// kelmdbrestore salvage PATH [--to FILE]: 0 when written; 2 when PATH
// reads whole, is not there, or no record of it reads whole (nothing
// written); 3 when FILE is there already (never overwritten), a read or the
// write fails, or a run is at work; 64 for bad usage or a PATH that is no
// record file. PATH is only read.
int SalvageCommand(const ToolArguments& arguments, const ToolOutput& out);

// The file salvage writes of the records read: their header with their
// count (and a library's name width where its header holds one), then them.
std::string SalvagedBytes(const RecordFileFormat& format, const RecordsRead& read);
