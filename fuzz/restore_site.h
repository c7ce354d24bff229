// The fixed installation of the restore's fuzz targets: a program folder
// and the user's files below the scratch folder "inst/", with run 1 made by
// hand in it, one change of every kind (tests/support/restore_fixture.h).
// It is made once per process and laid again, the same to the byte, flag
// and time, for every input.
//
// The targets read a journal as a template: lines apart by LF, each the
// text before " crc=", in which "%R%" stands for the installation's folder
// as the journal writes it; each line is sealed with its check as a writer
// seals it. So fuzzed lines reach the parser past their checks, and name
// the installation's files wherever the target's scratch folder is.
#pragma once

#include <cstddef>
#include <set>
#include <string>

#include "fuzz/fuzz_support.h"

struct RestoreInstallation {
  std::string root;      // the installation, with its separator
  std::string prog;      // the program folder, with its separator
  std::string runDir;    // run 1's folder, with its separator
  std::string rootText;  // how the journal writes `root`: "%R%" stands for it
  std::string journal;   // run 1's journal, as the run wrote it
  std::string runKey;    // run 1's folder as a key of SnapshotScratch, with '/'
  // The contents the user's files had before run 1, and those run 1 wrote
  // that no user's file had.
  std::set<std::string> userBytes;
  std::set<std::string> runBytes;
};

// Lays the installation afresh below the scratch folder, run 1's journal
// as the run wrote it and no restore journal.
const RestoreInstallation& LayRestoreInstallation();

constexpr const char* kRootMark = "%R%";

// A journal's bytes as a template: each sealed line's text, `rootText`
// replaced by the mark.
std::string JournalTemplate(const std::string& journal, const std::string& rootText);

struct JournalForm {
  bool raw = false;              // the bytes as they are (the mark replaced), no lines sealed
  bool tornLast = false;         // the last line without its line end
  std::size_t damagedLine = 0;   // from 1: that line's check made wrong; 0 none
};
std::string ExpandJournal(const std::string& templ, const std::string& rootText, const JournalForm& form);

// After a restore: stops the process when a file below the installation
// that the restore removed or changed held bytes that are now nowhere in
// the installation and that are not bytes run 1 wrote (taking away what
// the run wrote is the restore's work). The program's own records (the
// log, the journals, the lock, the marker) and temporary files are not
// user's files.
void ExpectNoBytesLost(const RestoreInstallation& site, const FolderState& before, const FolderState& after,
                       const std::string& what);
