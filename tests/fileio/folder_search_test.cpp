// A folder search hands out its entries in one order whatever order the file
// system gives them in, and keeps only the entries that count. The cases
// serve the entries from a listing of their own, so that names a file
// system could not hold side by side (equal but for letter case) and the
// order they come in are the test's to choose.
#include "fileio/folder_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fileio/path_rules.h"
#include "platform/fileapi.h"

namespace {

using Entries = std::vector<std::pair<std::string, bool>>;  // name, folder

// Every search finds `entries`, in the order given, whatever its pattern.
Entries g_entries;
std::size_t g_next = 0;
int g_searches = 0;
int g_open = 0;

void Fill(std::size_t i, plat::WIN32_FIND_DATAA* data) {
  std::memset(data, 0, sizeof *data);
  std::strncpy(data->cFileName, g_entries[i].first.c_str(), plat::MAX_PATH - 1);
  data->dwFileAttributes = g_entries[i].second ? plat::FILE_ATTRIBUTE_DIRECTORY : plat::FILE_ATTRIBUTE_NORMAL;
}

plat::HANDLE ListedFindFirst(const char*, plat::WIN32_FIND_DATAA* data) {
  ++g_searches;
  if (g_entries.empty()) {
    plat::SystemFileOps().SetLastError(plat::ERROR_FILE_NOT_FOUND);
    return plat::INVALID_HANDLE_VALUE;
  }
  ++g_open;
  Fill(0, data);
  g_next = 1;
  return &g_entries;
}

plat::BOOL ListedFindNext(plat::HANDLE, plat::WIN32_FIND_DATAA* data) {
  if (g_next >= g_entries.size()) {
    plat::SystemFileOps().SetLastError(plat::ERROR_NO_MORE_FILES);
    return plat::FALSE;
  }
  Fill(g_next++, data);
  return plat::TRUE;
}

plat::BOOL ListedFindClose(plat::HANDLE) {
  --g_open;
  return plat::TRUE;
}

class ListedSearches {
 public:
  explicit ListedSearches(Entries entries) : table_(plat::SystemFileOps()) {
    g_entries = std::move(entries);
    g_searches = 0;
    g_open = 0;
    table_.FindFirstFileA = ListedFindFirst;
    table_.FindNextFileA = ListedFindNext;
    table_.FindClose = ListedFindClose;
    plat::InstallFileOps(&table_);
  }
  ~ListedSearches() { plat::InstallFileOps(nullptr); }
  ListedSearches(const ListedSearches&) = delete;
  ListedSearches& operator=(const ListedSearches&) = delete;

 private:
  plat::FileOps table_;
};

// What a search hands out: each name, with "/" after a folder's.
std::vector<std::string> Search(const std::string& path, const std::string& pattern) {
  std::vector<std::string> names;
  FolderSearch search(path, pattern);
  EXPECT_EQ(g_open, 0) << "the platform's search is still open";
  while (search.Next()) names.push_back(search.name() + (search.isFolder() ? "/" : ""));
  return names;
}

// What a search passed over, in its order: each name, with "/" after a
// folder's, and why: "case:" before a name that only the letter case tells
// from the one before it, "separator:" before one that holds a separator.
std::vector<std::string> PassedOver(const std::string& path, const std::string& pattern) {
  std::vector<std::string> names;
  FolderSearch search(path, pattern);
  for (const FolderSearch::PassedOver& e : search.passedOver()) {
    const char* why = e.why == FolderSearch::Unlike::kCaseDuplicate ? "case:" : "separator:";
    names.push_back(why + e.name + (e.folder ? "/" : ""));
  }
  return names;
}

Entries AsFiles(const std::vector<std::string>& names) {
  Entries entries;
  for (const std::string& name : names) entries.push_back({name, name.back() == '/'});
  for (auto& [name, folder] : entries)
    if (folder) name.pop_back();
  return entries;
}

TEST(FolderSearch, HandsOutNamesFoldedThenByBytesWhateverOrderTheyComeIn) {
  // In the order expected. The bytes just outside the letters ('@' '['
  // '`' '{') keep their places among the folded letters, '_' comes before
  // every letter, 'Z' folds like the other letters, bytes from 0x80 come
  // last (unsigned), and names that fold equal go by their bytes: the
  // first of them is handed out, the others passed over.
  const std::vector<std::string> all = {
      "@.asc", "[.asc", "_.asc", "`.asc", "A",  "a",  "A.asc", "a.asc",    "AB.asc",   "B.asc",    "b.asc",
      "sub/",  "y.asc", "Z.asc", "z.asc", "Za", "zA", "{.asc", "\x80.asc", "\xc4.asc", "\xe4.asc",
  };
  const std::vector<std::string> handedOut = {
      "@.asc", "[.asc", "_.asc", "`.asc", "A", "A.asc", "AB.asc", "B.asc",
      "sub/",  "y.asc", "Z.asc", "Za",    "{.asc", "\x80.asc", "\xc4.asc", "\xe4.asc",
  };
  const std::vector<std::string> passedOver = {"case:a", "case:a.asc", "case:b.asc", "case:z.asc", "case:zA"};
  std::vector<std::string> reversed(all.rbegin(), all.rend());
  std::vector<std::string> rotated = all;
  std::rotate(rotated.begin(), rotated.begin() + 7, rotated.end());
  std::vector<std::string> bytewise = all;
  std::sort(bytewise.begin(), bytewise.end());
  for (const auto& given : {all, reversed, rotated, bytewise}) {
    ListedSearches listing(AsFiles(given));
    EXPECT_EQ(Search("staging\\*", "*"), handedOut) << "given from " << given.front();
    EXPECT_EQ(PassedOver("staging\\*", "*"), passedOver) << "given from " << given.front();
  }
}

// What Windows never hands out, a POSIX folder may hold: a name with a
// separator in it, which a path would take for a way out of the folder,
// and names that differ only in letter case, of which the first in the
// order is the file. None is handed out; each is named, in the order,
// with why, and only where it matches the pattern.
TEST(FolderSearch, PassesOverWhatWindowsNeverGives) {
  ListedSearches listing({{"..\\..\\..\\escaped.xml", false},
                          {"combos.xml", false},
                          {"a\\b", true},
                          {"COMBOS.XML", false},
                          {"Combos.xml", true},
                          {"sub/x.xml", false},
                          {"new.xml", false},
                          {"..\\readme.txt", false},
                          {"New.xml", false}});
  EXPECT_EQ(Search("staging\\*.xml", "*.xml"), (std::vector<std::string>{"COMBOS.XML", "New.xml"}));
  EXPECT_EQ(PassedOver("staging\\*.xml", "*.xml"),
            (std::vector<std::string>{"separator:..\\..\\..\\escaped.xml", "case:Combos.xml/", "case:combos.xml",
                                      "case:new.xml", "separator:sub/x.xml"}));
  EXPECT_EQ(PassedOver("staging\\*", "*"),
            (std::vector<std::string>{"separator:..\\..\\..\\escaped.xml", "separator:..\\readme.txt",
                                      "separator:a\\b/", "case:Combos.xml/", "case:combos.xml", "case:new.xml",
                                      "separator:sub/x.xml"}));
}

TEST(FolderSearch, KeepsOnlyTheEntriesThatCount) {
  {
    // "." and "..", and names that only a short name could have matched.
    ListedSearches listing({{"..", true},
                            {"beams.ascx", false},
                            {"Beams.ASC", false},
                            {".", true},
                            {"old.asc", true},
                            {"asc", false},
                            {"a.asc", false}});
    EXPECT_EQ(Search("staging\\*.asc", "*.asc"), (std::vector<std::string>{"a.asc", "Beams.ASC", "old.asc/"}));
    EXPECT_EQ(g_searches, 1);
  }
  {
    // A search path longer than the product handles is not even searched.
    ListedSearches listing({{"a.asc", false}});
    const std::string folder(kMaxPathLength, 'd');
    EXPECT_EQ(Search(folder + "\\*.asc", "*.asc"), std::vector<std::string>{});
    EXPECT_EQ(g_searches, 0);
  }
  {
    // A search that finds nothing hands out nothing.
    ListedSearches listing({});
    EXPECT_EQ(Search("staging\\*.asc", "*.asc"), std::vector<std::string>{});
    EXPECT_EQ(g_searches, 1);
  }
}

}  // namespace
