// Step 8: the default files of the chosen region.
#pragma once

int InstallRegionDefaults();
