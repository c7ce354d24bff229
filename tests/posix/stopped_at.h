// Stops work dead at a chosen file operation, as a killed process or a power
// cut would: the work runs in a forked child, which the fault layer ends
// with _exit at operation `k` (flushes are counted, not made). For the
// sweeps over whole runs and restores.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "tests/support/fault_file_ops.h"

// True when the work was stopped at operation `k`; false when it ended
// before it, or the child could not be made.
inline bool StoppedAt(long k, const std::function<void()>& work) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    FaultFileOps faults;
    faults.fastDisk = true;
    faults.onCrash = [] { _exit(0); };
    faults.FailAt(k, FaultFileOps::Mode::kCrash);
    work();
    _exit(3);  // the work ended before operation k
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
