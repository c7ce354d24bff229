/*
 * Supplies the region names in index order, from 0 for UNITED_STATES to 8 for SAUDI_ARABIA.
 */
#include "settings/region_table.h"

const char RegionTable[kRegionCount][kRegionNameSize] = {
    "UNITED_STATES", "CANADA",    "BRITAIN",     "EUROPE",       "INDIA",
    "AUSTRALIA",     "NEW_ZEALAND", "MEXICO",    "SAUDI_ARABIA",
};
