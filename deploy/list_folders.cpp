#include "deploy/list_folders.h"

int RemoveStagingFolder() { return 1; }
int InstallRedesignLists() { return 1; }
int InstallLoadCombinationLists() { return 1; }
