// Step 5, the clean-up of the database staging folder, and steps 6 and 7,
// the redesign and load-combination list folders.
#pragma once

int RemoveStagingFolder();
int InstallRedesignLists();
int InstallLoadCombinationLists();
