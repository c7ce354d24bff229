// The files the programs write for themselves and read back, and the most
// bytes each may hold. Every one is read a line at a time
// (fileio/line_reader.h), never whole into memory; one that holds more than
// its limit is damaged: it is reported as a damaged file of its kind is, and
// nothing in it is believed or acted on.
//
//   kelmdbconv.runs\<run>\journal   the run's journal (journal.h)
//   kelmdbconv.runs\<run>\restore   the journal of its restore (restore_journal.h)
//   kelmdbconv.runs\<run>\log       the run's copy of its log block
//   kelmdbconv.runs\<run>\record    the run's record of its result (record/result_record.h)
//   kelmdbconv.runs\running         the marker of a run at work: one line
//   kelmdbconv.log, kelmdbconv.old.log   the program folder's log
//
// The journals and a block hold a line for each file a run dealt with, a
// few hundred bytes each: the run of a whole installation's update writes
// some 25 KB of journal and 40 KB of log, and 4 MiB is over a hundred
// times that, while the tools that read one whole (show, a restore) stay
// well within what a 32-bit process can hold. The log is renamed to the old
// log once it holds more than 1 MiB (record/log_file.h), before a block is
// appended: it holds at most that and one block. A record names every
// record a merge carried, superseded or dropped, and may be larger.
#pragma once

#include <cstdint>

constexpr std::uint64_t kOwnFileMiB = 1024 * 1024;

constexpr std::uint64_t kJournalLimit = 4 * kOwnFileMiB;
constexpr std::uint64_t kRestoreJournalLimit = 4 * kOwnFileMiB;
constexpr std::uint64_t kRunLogCopyLimit = 4 * kOwnFileMiB;
constexpr std::uint64_t kResultRecordLimit = 32 * kOwnFileMiB;
constexpr std::uint64_t kRunningMarkerLimit = 4096;
constexpr std::uint64_t kProgramLogLimit = 1 * kOwnFileMiB + kRunLogCopyLimit;
