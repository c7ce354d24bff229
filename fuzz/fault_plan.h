// A failing file operation chosen by two control bytes of a fuzz input, so
// that a target can check that a failure at any point loses no data.
#pragma once

#include <cstdint>
#include <functional>

#include "tests/support/fault_file_ops.h"

struct FaultPlan {
  long call = 0;  // the call that fails, counted from 1; 0 for none
  FaultFileOps::Mode mode = FaultFileOps::Mode::kOnce;
  plat::DWORD error = plat::ERROR_WRITE_FAULT;
};

// `call` is the failing call (0 for none); in `how`, bit 0 makes every later
// call fail too, and bits 1-2 choose the error: a write fault, a sharing
// violation (which the file services retry), access denied or a full disk.
FaultPlan ReadFaultPlan(std::uint8_t call, std::uint8_t how);

// Runs `step` over the counting file layer with the planned failure. The
// layer also keeps the retries of transient locks from sleeping, and skips
// the flushes to disk, which no check here depends on. True when a call did
// fail.
bool RunWithFaultPlan(const FaultPlan& plan, const std::function<void()>& step);
