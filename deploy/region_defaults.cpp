#include "deploy/region_defaults.h"

int InstallRegionDefaults() { return 1; }
