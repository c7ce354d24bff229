#include "databases/name_table.h"

#include <cstring>

#include "platform/wildcard.h"

std::string NameTable::Key(const char* field, std::size_t width) {
  const void* nul = std::memchr(field, '\0', width);
  const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : width;
  std::string key(field, length);
  for (char& c : key) c = plat::FoldCase(c);
  return key;
}

void NameTable::Add(const char* field, std::size_t width) { names_.insert(Key(field, width)); }

bool NameTable::Contains(const char* field, std::size_t width) const {
  return names_.count(Key(field, width)) != 0;
}
