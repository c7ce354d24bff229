/*
 * Does no work: the merge takes no input and returns zero.
 */
#include "databases/spectra_merge.h"

int MergeSpectraLibrary() { return 0; }
