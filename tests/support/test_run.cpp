#include "tests/support/test_run.h"

InstallContext& Context() {
  static InstallContext run;
  return run;
}
