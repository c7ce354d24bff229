// A path as one argument of a command a person pastes into a shell: the
// `get=` commands the restore and `show` hand out. Both platforms' rules are
// here, so that each is tested on either.
#pragma once

#include <string>

// For cmd.exe, and for kelmdbrestore's own splitting of its command line
// (CommandLineToArgvW): the path in double quotes, inside which cmd keeps
// `&`, `|`, `<`, `>`, `^`, `(` and `)` as they are; a run of backslashes
// before the closing quote is doubled, so that it does not escape it.
// False for a path that no quoting keeps as it is: one holding `"` (it
// would end the quotes), `%` (cmd expands %NAME% inside quotes too, and a
// batch file eats a lone one) or a control character (a line break ends the
// command), and for an empty one. `!` is kept: cmd expands it only with
// delayed expansion on, which is off unless a person turns it on.
bool QuoteForCmd(const std::string& path, std::string* quoted);

// For a POSIX shell: the path in single quotes, inside which nothing is
// special, each `'` written as `'\''`. False for an empty path and for one
// holding a control character: a command with a line break or an escape in
// it cannot be pasted as the line it is printed as.
bool QuoteForPosixShell(const std::string& path, std::string* quoted);

// The rule of the platform the program runs on.
bool QuoteForShell(const std::string& path, std::string* quoted);
