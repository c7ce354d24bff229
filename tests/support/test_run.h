// The run a test hands to the code under test: the test lays out its
// folders, sets the fields it needs, and passes Context() to the step.
#pragma once

#include "settings/install_context.h"
#include "settings/region_table.h"

InstallContext& Context();
