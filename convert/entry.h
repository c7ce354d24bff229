// The program's one entry, called by its entry points in programs/.
#pragma once

#include <functional>
#include <string>
#include <vector>

// How a platform hosts the steps: it calls `steps` once, within whatever
// frame it has (on Windows, the initialisation of the program's window),
// and returns when the frame is gone. Without a frame: call it directly.
using RunFrame = std::function<void(const std::function<void()>& steps)>;

// Where the usage goes, a line at a time.
using UsageOutput = std::function<void(const std::string& line)>;

// With a first argument that asks for the usage (AsksForUsage), the usage
// through `usageOut` and nothing else: no file is read or written.
// Otherwise start-up from the command line's arguments (element 0 the program) and
// the program's folder, then the install steps within `frame`, then the
// run's block appended to the log in the program folder (convert/run_log.h).
// Gives the process's exit code, which is 0: the installer expects no other.
int RunUtility(const std::vector<std::string>& args, const std::string& programDir, const RunFrame& frame,
               const UsageOutput& usageOut = nullptr);

// The frame of a program without a window: the steps, directly.
void RunWithoutFrame(const std::function<void()>& steps);
