// The run's record of its result, kept in its run folder ("record") beside
// its journal and its copy of its log block: the result and its counts, the
// fate of every shipped file the run dealt with, and each merge with the
// name of every record it replaced or dropped (the log lists the first
// kListedNames of each) and of the first kListedNames it carried over
// (those are all in the user's file).
//
// One line each, its writer beside its parser here, in the log's manner (a stamp, an event word, key=value
// fields quoted as the log quotes them), CR LF:
//
//   record version=1 run=42
//   result result=incomplete waiting=1 failed=0
//   fate path=C:\...\temp_LClists\combos.xml fate=waits reason=copy_failed
//   fate path=C:\...\kelm__region_defaults\CANADA\steel_2d.def fate=installed staged=no
//   merged path=D:\Data\gen_db32.fil from=C:\...\gen_db32.fil shipped_records=4 carried=2 superseded=1 differing=1 dropped=0
//   carried name=MYBEAM1             (the names of the merged line before,
//   superseded name=W10X12            each kind in the merge's order)
//   differing name=W10X12
//   dropped name=...
//   end lines=9 check=0123456789abcdef
//
// The end line counts the lines before it and carries an XXH3-64 of their
// bytes: a record torn by a stop, damaged or cut short is not believed. Like
// the journal's checks it is no signature; what the record says is only
// shown, never acted on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fileio/clock.h"
#include "journal/own_files.h"
#include "record/outcome.h"

constexpr const char* kResultRecordName = "record";
// A record larger than kResultRecordLimit (journal/own_files.h) is not read.

// What the run gave, as its end line says: "done" when no shipped file
// waits and no operation failed, else "incomplete" (with the count of
// each), "stopped" when start-up stopped the run.
struct RunResult {
  std::string result;
  std::int64_t waiting = 0;
  std::int64_t failed = 0;
};

struct RecordedFate {
  std::string path;    // the shipped file, absolute
  std::string fate;    // one of kFateWords
  std::string reason;  // the log's reason word, "" for none
  // False for a shipped file that is not staged (a region's default file,
  // `staged=no`): it stays where it was shipped whatever its fate.
  bool staged = true;
};

struct RecordedMerge {
  std::string path;  // the user's file, absolute
  std::string from;  // the shipped file, absolute
  MergeCounts counts;  // every count, dropped too
  std::vector<std::string> carried, superseded, differing, dropped;
};

struct ResultRecord {
  std::uint32_t runNumber = 0;
  RunResult result;
  std::vector<RecordedFate> fates;
  std::vector<RecordedMerge> merges;
};

// The record's bytes, stamped with `when`.
std::string ResultRecordText(const ResultRecord& record, const LocalTime& when);

// Writes the record as the run folder's `record` (`runFolder` with its
// separator), as the folder's other notes are written. False when it cannot.
bool WriteResultRecord(const std::string& runFolder, const ResultRecord& record, const LocalTime& when);

// Reads a record's bytes. False, with `why`, when any line does not read,
// the end line is missing, does not count the lines or fails its check, a
// count is no number, a fate is none of the fate words, `waiting=` is not
// the number of files whose fate is to wait, a name line has no merge
// before it, or `run` (when not 0) is not the record's run.
bool ParseResultRecord(const std::string& bytes, std::uint32_t run, ResultRecord* record, std::string* why);

// What reading a run folder's record found.
enum class ResultRecordRead {
  kRead,     // `record` holds it
  kMissing,  // there is none (a run of an older version, or one stopped before its end)
  kRefused,  // it is there but is not believed: a link, too large, unreadable or damaged (`why`)
};

// Reads the record of run `run` in `runFolder` (with its separator). A
// record that is a link of any kind is not followed.
ResultRecordRead ReadResultRecord(const std::string& runFolder, std::uint32_t run, ResultRecord* record,
                                  std::string* why);

// The merge of `path` (compared as paths are), or null.
const RecordedMerge* FindRecordedMerge(const ResultRecord& record, const std::string& path);
