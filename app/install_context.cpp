/*
 * Defines the process's single context, built on first use, and the regions by index.
 */
#include "app/install_context.h"

InstallContext& Context() {
  static InstallContext context;
  return context;
}

const char RegionTable[kRegionCount][kRegionNameSize] = {
    "UNITED_STATES", "CANADA",    "BRITAIN",     "EUROPE",       "INDIA",
    "AUSTRALIA",     "NEW_ZEALAND", "MEXICO",    "SAUDI_ARABIA",
};
