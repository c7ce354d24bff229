// The product settings file "kelm2dw.ini" in the program directory.
#pragma once

// Reads the product's section of the settings file, fills its empty path
// settings and the region, and derives the seven settings fields of the
// context. Uses programDir, regionIndex and resetRegionDefaults.
//
// The file is read whole before anything changes; the new content is built
// in memory and, only when it differs, written under a temporary name
// beside the file and renamed over it. A file that cannot be read is left
// alone (and none is created); one that cannot be written stays as it was.
// Either way the fields are derived and the run goes on.
void ReadProgramSettings();
