// What a program's entry gathers from the system before it hands over to
// the program: its arguments and its folder.
#pragma once

#include <string>
#include <vector>

namespace plat {

#ifdef _WIN32
// The program's first three arguments (the rest are never read), split as
// Windows splits the command line, element 0 the program. A character
// beyond ASCII becomes '?'.
std::vector<std::string> ProgramArguments();
// Every argument of the command line, split as Windows splits it, element
// 0 the program, each in the system's ANSI code page (as the file layer
// takes paths): for the console tools, whose arguments name folders.
// `lossy` (when not null) gets, by index, whether an argument held a
// character the code page cannot: converted, it reads as another text.
std::vector<std::string> AllProgramArguments(std::vector<bool>* lossy = nullptr);
#else
// The program's arguments as main was given them, element 0 the program.
std::vector<std::string> ProgramArguments(int argc, char** argv);
#endif

// The running program's folder with a trailing separator; "" when it cannot
// be found.
std::string ProgramFolder();

// Writes a line, with its line end, for the person who started the
// program. On POSIX: to the standard output. On Windows, where kelmdbconv is
// a program without a console: to the standard output where it was
// redirected, else to the console of the process that started it (attached
// for the purpose), else nowhere. Gives false when the line could not be
// written where it should go.
bool WriteToStarter(const std::string& line);

}  // namespace plat
