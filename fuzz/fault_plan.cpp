/*
 * Turns two control bytes into a planned failure, then runs a step while a file layer counts its
 * calls and fails the chosen one.
 */
#include "fuzz/fault_plan.h"

FaultPlan ReadFaultPlan(std::uint8_t call, std::uint8_t how) {
  static const plat::DWORD kErrors[] = {plat::ERROR_WRITE_FAULT, plat::ERROR_SHARING_VIOLATION,
                                        plat::ERROR_ACCESS_DENIED, plat::ERROR_DISK_FULL};
  FaultPlan plan;
  plan.call = call;
  plan.mode = (how & 1) ? FaultFileOps::Mode::kFromThenOn : FaultFileOps::Mode::kOnce;
  // A how of 5 (binary 101) gives kFromThenOn and index 2, access denied.
  plan.error = kErrors[(how >> 1) & 3];
  return plan;
}

bool RunWithFaultPlan(const FaultPlan& plan, const std::function<void()>& step) {
  FaultFileOps ops;
  ops.fastDisk = true;  // flushes are counted, and may fail, but not made
  if (plan.call > 0) ops.FailAt(plan.call, plan.mode, plan.error);
  step();
  return ops.faults() > 0;
}
