// Checks shared by the fuzz targets of the files the programs read back:
// kelmdbrestore run over a scratch installation, and what every status it
// derives must be.
#pragma once

#include <string>
#include <vector>

#include "fuzz/write_guard.h"

struct ToolRun {
  int code = -1;
  std::vector<std::string> lines;
};

// Runs kelmdbrestore with `args` (after the program's name) over the
// program folder `programDir` (with its separator). Stops the process when
// the exit code is not one the tool documents, or when a --json command
// does not give one well-formed JSON value.
ToolRun RunToolChecked(const std::string& programDir, const std::vector<std::string>& args);

// Stops the process unless every state derived from the program folder is
// a documented one: the last run's status (and its exit code), where each
// kept run stands, where each run folder's restore stands.
void ExpectDocumentedStates(const std::string& programDir);

// Runs status, list and show and checks that they changed nothing below
// the scratch root and wrote nothing at all: each plain and with --json
// when `everyForm`, else status plain and list and show with --json (the
// forms share what they derive; a target that runs them often saves time).
void ExpectReadersChangeNothing(const std::string& programDir, const std::string& allowed, bool everyForm = true);

// Stops the process when `guard` refused a write, unless `known` says the
// path is one a known fault reaches (it then only counts it).
void ExpectNoWriteOutside(const WriteGuard& guard, const std::string& what,
                          bool (*known)(const std::string& path, const void* context) = nullptr,
                          const void* context = nullptr);

// How often a known fault was met in this process, by name; printed at the
// process's exit.
void CountKnownFault(const std::string& name);
