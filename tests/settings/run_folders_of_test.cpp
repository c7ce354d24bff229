// The run's folders resolved against a run: each row's folder, as the
// system resolves it, for a run whose settings name every folder and for
// one whose settings leave each empty in turn; the paths the steps put
// their files at; the setting a log line names; and the journal's folder
// lines the table gives, which a journal reads back within the bounds.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fileio/content_hash.h"
#include "fileio/path_rules.h"
#include "journal/journal.h"
#include "settings/run_folders_of.h"
#include "tests/support/file_ops_doubles.h"

namespace {

constexpr const char* kProgram = "C:\\KELM 2D\\";

StoredFolders EveryFolderSet() {
  StoredFolders stored;
  stored.shapeDb = "D:\\Shapes\\";
  stored.movingLoadLib = "E:\\Libs\\";
  stored.spectraLib = "F:\\Spectra\\";
  stored.woodDb = "G:\\Wood\\";
  stored.redesignList = "H:\\Lists\\";
  stored.lcList = "I:\\LC\\";
  return stored;
}

InstallContext ContextOf(const StoredFolders& stored) {
  InstallContext context = ContextFor(kProgram);
  static_cast<SettingsFields&>(context) = DeriveSettingsFields(stored, kProgram);
  return context;
}

// A run whose current folder is "C:\Work".
class RunFoldersOf : public ::testing::Test {
 protected:
  FixedFolderOps paths_{"C:\\Work"};
};

TEST_F(RunFoldersOf, EachRowsFolderWithEverySettingSetAndWithEachEmpty) {
  // Every setting set: each row's folder, the table's order.
  const std::vector<std::pair<std::string, std::string>> everySet = {
      {"program", kProgram},
      {"shape_databases", "D:\\Shapes\\"},
      {"shape_databases_whole", "D:\\Shapes\\"},
      {"legacy_database", "D:\\Shapes\\"},
      {"moving_load_library", "E:\\Libs\\"},
      {"spectra_library", "F:\\Spectra\\"},
      {"wood_databases", "G:\\Wood\\"},
      {"redesign_lists", "H:\\Lists\\"},
      {"load_combination_lists", "I:\\LC\\"},
  };
  struct Case {
    const char* what;
    std::string StoredFolders::*empty;  // null: every setting set
    std::map<std::string, std::string> folders;  // the rows whose folder is another then
  };
  const Case cases[] = {
      {"every setting set", nullptr, {}},
      // The merged shape databases go to the program folder; those installed
      // whole, and the legacy database, to the current folder.
      {"SHAPEPATH empty", &StoredFolders::shapeDb,
       {{"shape_databases", kProgram}, {"shape_databases_whole", "C:\\Work\\"}, {"legacy_database", "C:\\Work\\"}}},
      {"MLPATH empty", &StoredFolders::movingLoadLib, {{"moving_load_library", "C:\\Work\\"}}},
      {"SPECTRAPATH empty", &StoredFolders::spectraLib, {{"spectra_library", "C:\\Work\\"}}},
      {"WOODPATH empty", &StoredFolders::woodDb, {{"wood_databases", kProgram}}},
      {"DESIGNLISTPATH empty", &StoredFolders::redesignList,
       {{"redesign_lists", "C:\\KELM 2D\\kelm__redesign_lists\\"}}},
      {"LCPATH empty", &StoredFolders::lcList, {{"load_combination_lists", "C:\\KELM 2D\\kelm__LC_lists\\"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoredFolders stored = EveryFolderSet();
    if (c.empty) stored.*c.empty = "";
    const InstallContext context = ContextOf(stored);
    std::vector<std::pair<std::string, std::string>> expected = everySet;
    for (auto& [what, folder] : expected)
      if (c.folders.count(what)) folder = c.folders.at(what);
    std::vector<std::pair<std::string, std::string>> folders;
    for (const RunFolderUse& f : RunFolders(context)) folders.push_back({f.what, f.path});
    EXPECT_EQ(folders, expected);
    // The uses lines: each folder but the program's, a library as its file.
    std::vector<std::pair<std::string, std::string>> used = UsedPaths(context);
    ASSERT_EQ(used.size(), RunFolderTable().size() - 1);
    for (std::size_t i = 0; i < used.size(); ++i)
      if (RunFolderTable()[i + 1].finding == FolderFinding::kFileSetting) used[i].second = FolderPart(used[i].second);
    EXPECT_EQ(used, (std::vector<std::pair<std::string, std::string>>(expected.begin() + 1, expected.end())));
  }
}

// Where the steps put a file, spelled as they have always spelled it: the
// merged shape databases after one more separator, the ones installed whole
// and the wood databases right after the setting, the lists after the
// folder they make and a separator.
TEST_F(RunFoldersOf, TheStepsPathsAreSpelledFromTheSetting) {
  struct Case {
    const char* what;
    std::string StoredFolders::*empty;
    RunFolderWord word;
    const char* path;  // of "x.fil"
  };
  const Case cases[] = {
      {"merged, set", nullptr, RunFolderWord::kShapeDatabases, "D:\\Shapes\\\\x.fil"},
      {"merged, empty", &StoredFolders::shapeDb, RunFolderWord::kShapeDatabases, "C:\\KELM 2D\\x.fil"},
      {"whole, set", nullptr, RunFolderWord::kShapeDatabasesWhole, "D:\\Shapes\\x.fil"},
      {"whole, empty", &StoredFolders::shapeDb, RunFolderWord::kShapeDatabasesWhole, "x.fil"},
      {"wood, set", nullptr, RunFolderWord::kWoodDatabases, "G:\\Wood\\x.fil"},
      {"wood, empty", &StoredFolders::woodDb, RunFolderWord::kWoodDatabases, "C:\\KELM 2D\\x.fil"},
      {"redesign lists, set", nullptr, RunFolderWord::kRedesignLists, "H:\\Lists\\x.fil"},
      {"load-combination lists, empty", &StoredFolders::lcList, RunFolderWord::kLoadCombinationLists,
       "C:\\KELM 2D\\kelm__LC_lists\\x.fil"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoredFolders stored = EveryFolderSet();
    if (c.empty) stored.*c.empty = "";
    EXPECT_EQ(PathIn(ContextOf(stored), c.word, "x.fil"), c.path);
  }
}

// A log line about a user's file names the setting of its folder: the
// first row's whose folder it is.
TEST_F(RunFoldersOf, TheSettingOfAFolderIsItsFirstRows) {
  struct Case {
    const char* what;
    std::string StoredFolders::*empty;
    const char* path;
    const char* setting;
  };
  const Case cases[] = {
      {"a shape database", nullptr, "D:\\Shapes\\gen_db32.fil", "SHAPEPATH"},
      {"the program folder where an empty shape setting leaves it", &StoredFolders::shapeDb,
       "C:\\KELM 2D\\gen_db32.fil", kProgramFolderSetting},
      {"the current folder where an empty shape setting leaves it", &StoredFolders::shapeDb, "aisidb32.fil",
       "SHAPEPATH"},
      {"a library", nullptr, "E:\\Libs\\ml_lib32.fil", "MLPATH"},
      {"the program folder, an empty wood setting's", &StoredFolders::woodDb, "C:\\KELM 2D\\wood32.fil", "WOODPATH"},
      {"a load-combination list", nullptr, "I:\\LC\\a.xml", "LCPATH"},
      {"no folder of the run", nullptr, "C:\\KELM 2D\\a.fil", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoredFolders stored = EveryFolderSet();
    if (c.empty) stored.*c.empty = "";
    EXPECT_EQ(SettingOf(ContextOf(stored), c.path), c.setting);
  }
}

// Every folder line the table gives a journal is within the bounds a
// journal is read with: no word of the table is refused.
TEST_F(RunFoldersOf, EveryFolderTheTableGivesReadsBackFromAJournal) {
  std::string bytes;
  std::uint64_t n = 0;
  std::set<std::string> recorded;
  for (const RunFolderUse& f : RunFolders(ContextOf(EveryFolderSet()))) {
    // A folder of several rows (the shape folder's three) is recorded once.
    if (!recorded.insert(f.path).second) continue;
    bytes += JournalFolderLine({f.what, f.path, FolderIdentity{1, ++n}});
    JournalEntry entry;
    entry.number = n;
    entry.action = JournalAction::kInstalled;
    entry.path = f.path + "a.fil";
    entry.after = HashBytes("a");
    bytes += JournalEntryLine(entry);
  }
  JournalContents contents;
  ParseJournalContents(bytes, &contents);
  EXPECT_EQ(contents.foldersProblem, "");
  EXPECT_TRUE(contents.damaged.empty());
  EXPECT_EQ(contents.folders.size(), 7u);
}

}  // namespace
