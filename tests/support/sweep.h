// One driver for every sweep over whole runs and restores: it records the
// work's file operations once, chooses the points to visit, and calls the
// sweep's own check at each one.
//
// Two kinds of sweep:
// - a stop sweep stops the work dead at operation k (a forked child exits
//   there, see tests/posix/stopped_at.h). What it leaves is what operations 1..k-1
//   left on the disk, so a stop at k and a stop at k+1 leave the same disk
//   whenever operation k changes nothing there (a read, a search, a close,
//   an open of an existing file as it is, a flush on a fast disk). The
//   sweep stops only at the first operation, at the last, and at each
//   operation that follows one that may change the disk: every point it
//   skips is covered by the stop at the nearest point before it, which
//   leaves an identical disk. (tests/posix/sweep_grouping_test.cpp checks that grouping
//   against the disk itself, call by call.)
// - a fail sweep makes operation k fail, and the work goes on: every
//   operation is a point of its own.
//
// How many points run:
// - KELM_SWEEP=all: every point (the optimised build's sweeps set it);
// - KELM_SWEEP=sample, the default in a sanitizer build: a fixed, evenly
//   spread sample of them, every 16th with the first and the last;
// - KELM_SWEEP_SHARD=i/n: only the i-th of n shares of those (counted from
//   0), so that a sweep can run as n processes side by side.
// Each sweep prints its counts: operations, distinct disk states, and the
// points this process ran.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/fault_file_ops.h"

enum class SweepKind { kStop, kFail };

struct SweepSelection {
  bool every = true;     // every point, or the sample
  long sampleStep = 16;  // the sample takes every sampleStep-th point
  int shard = 0;         // this process runs share `shard` of `shards`
  int shards = 1;
  // From KELM_SWEEP and KELM_SWEEP_SHARD, with the build's default.
  static SweepSelection FromEnvironment();
  std::string Describe() const;
};

// The operations of the work, each as the fault layer recorded it, made
// once on a fast disk.
std::vector<FaultFileOps::Call> RecordOperations(const std::function<void()>& work);

// The points (numbered from 1) at which a stop may leave a disk of its own:
// the first, each one that follows an operation that may change the disk,
// and the last.
std::vector<long> DistinctStopPoints(const std::vector<FaultFileOps::Call>& record);

// The points of a sweep over `record` that run under `selection`.
std::vector<long> SweepPoints(const std::vector<FaultFileOps::Call>& record, SweepKind kind,
                              const SweepSelection& selection);

// Calls `point(k)` for each point the selection from the environment gives,
// each under a trace that names the sweep and k, and stops at the first
// point that fails a test assertion. Prints the counts under `name`.
void RunSweep(const std::string& name, SweepKind kind, const std::vector<FaultFileOps::Call>& record,
              const std::function<void(long k)>& point);

// Runs `work` on a "fast disk" (flushes counted, not made): for the runs
// and restores a sweep makes after each point to check what it left, whose
// checks do not depend on what a power cut would keep.
void OnAFastDisk(const std::function<void()>& work);

// Makes `folder` hold exactly what `from` holds: every file and folder
// below it, with its bytes, permission bits (and so its read-only flag) and
// a file's write time (a folder's is not kept). `folder` itself stays the same folder. For laying a sample out
// once as a template and copying it for each point.
void RefillFolder(const std::string& from, const std::string& folder);
