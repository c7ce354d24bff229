#include "databases/moving_load_merge.h"

int MergeMovingLoadLibrary() { return 0; }
