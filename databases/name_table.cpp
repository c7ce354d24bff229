#include "databases/name_table.h"

#include <cstring>

#include "platform/wildcard.h"

namespace {

// Puts the name in `field`, case folded, into `key`, reusing its storage.
void FoldName(const char* field, std::size_t width, std::string* key) {
  const void* nul = std::memchr(field, '\0', width);
  const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : width;
  key->assign(field, length);
  for (char& c : *key) c = plat::FoldCase(c);
}

}  // namespace

std::string NameTable::Key(const char* field, std::size_t width) {
  std::string key;
  FoldName(field, width, &key);
  return key;
}

void NameTable::Add(const char* field, std::size_t width) { names_.insert(Key(field, width)); }

bool NameTable::Contains(const char* field, std::size_t width) const {
  // A merge looks up every record of the user's file: the key's storage is
  // kept from one lookup to the next, so that a lookup allocates nothing.
  // The utility runs one thread.
  static std::string key;
  FoldName(field, width, &key);
  return names_.count(key) != 0;
}
