// The product settings file "kelm2dw.ini" in the program directory.
#pragma once

// Reads the product's section of the settings file, fills its empty path
// settings and the region, and derives the seven settings fields of the
// context. Uses programDir, regionIndex and resetRegionDefaults.
void ReadProgramSettings();
