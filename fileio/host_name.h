// The machine's name, for a report collected from many machines to tell
// which one it came from.
#pragma once

#include <string>

// The computer name on Windows, the host name on POSIX; "" when the system
// does not tell it.
std::string HostName();
