// A strict reader of JSON text, for the tests of kelmdbrestore's --json
// output: whether the text is one JSON value, and nothing else.
#pragma once

#include <string>

// "" when `text` is one well-formed JSON value (blanks around it allowed),
// else where and why it is not.
std::string JsonProblems(const std::string& text);
