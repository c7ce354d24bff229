#include "databases/install_databases.h"

int InstallDatabases() { return 1; }
int InstallWoodDatabases() { return 1; }
