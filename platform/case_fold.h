// Letter case as the product compares it: record names, settings keys and
// file names all match without regard to the case of the letters A to Z;
// every other byte compares by value. Pure logic, no system call.
#pragma once

namespace plat {

// Folds A to Z to a to z; every other byte stays.
inline char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True when the two bytes are equal once folded.
inline bool SameFolded(char a, char b) { return FoldCase(a) == FoldCase(b); }

}  // namespace plat
