// The restore's journal: the state of a restore read back from its lines; a
// torn last line read as not written and cut off before the next line; a
// damaged line before it, or lines out of place, make it damaged.
#include "restore/restore_journal.h"

#include <gtest/gtest.h>

#include <string>

#include "fileio/line_reader.h"
#include "journal/own_files.h"
#include "journal/run_store.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/paths.h"
#include "tests/support/restore_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// Entries are numbered 1 to 3 and handled from the highest down, so the journals here list 3, 2,
// 1. The lines come from the functions that make real journal lines, so these tests check how
// lines are read and ordered, not their exact wording.
std::string Begin() { return RestoreBeginLine(3); }
std::string Restored(std::uint64_t n) { return RestoreEntryLine(HandledEntry{n, LeftReason::kNone}); }
std::string Left(std::uint64_t n, LeftReason r) { return RestoreEntryLine(HandledEntry{n, r}); }

TEST(RestoreJournal, TheStateAndTheHandledEntriesReadBack) {
  // Twelve bytes stop short of the line end, which is how a write cut off midway looks.
  const std::string torn = Restored(1).substr(0, 12);
  struct Case {
    const char* what;
    std::string bytes;
    RestoreState state;
    std::string handled;  // "n:reason ..."
  };
  // A second begin line adds to what was handled and does not clear it: entry 3 before the stop
  // and entry 2 after it read back as "3: 2: ". The last case lacks just the final byte of its end
  // line, and that is enough for the restore to count as still begun.
  const Case cases[] = {
      {"empty", "", RestoreState::kNotBegun, ""},
      {"begun", Begin(), RestoreState::kBegun, ""},
      {"some handled", Begin() + Restored(3) + Left(2, LeftReason::kCopyMissing), RestoreState::kBegun,
       "3: 2:copy_missing "},
      {"begun again after a stop", Begin() + Restored(3) + Begin() + Restored(2), RestoreState::kBegun, "3: 2: "},
      {"restored", Begin() + Restored(2) + Restored(1) + RestoreEndLine(false), RestoreState::kRestored, "2: 1: "},
      {"partly restored", Begin() + Left(1, LeftReason::kChangedSince) + RestoreEndLine(true),
       RestoreState::kPartlyRestored, "1:changed_since "},
      {"copy changed", Begin() + Left(1, LeftReason::kCopyChanged), RestoreState::kBegun, "1:copy_changed "},
      {"torn begin", Begin().substr(0, 9), RestoreState::kNotBegun, ""},
      {"torn entry", Begin() + Restored(3) + torn, RestoreState::kBegun, "3: "},
      {"torn end", Begin() + Restored(1) + RestoreEndLine(false).substr(0, 20), RestoreState::kBegun, "1: "},
      {"end without its line end", Begin() + RestoreEndLine(false).substr(0, RestoreEndLine(false).size() - 1),
       RestoreState::kBegun, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RestoreRecord record;
    std::string problem;
    // A torn last line is no failure: the parse still returns true and the record holds the whole
    // lines before it.
    ASSERT_TRUE(ParseRestoreJournal(c.bytes, &record, &problem)) << problem;
    // With one side a std::string the words are compared as text, and a failure prints them
    // readably.
    EXPECT_EQ(RestoreStateWord(record.state), std::string(RestoreStateWord(c.state)));
    std::string handled;
    for (const HandledEntry& h : record.handled) handled += std::to_string(h.number) + ":" + LeftReasonWord(h.left) + " ";
    EXPECT_EQ(handled, c.handled);
  }
}

TEST(RestoreJournal, DamagedLinesAndLinesOutOfPlace) {
  std::string flipped = Restored(2);
  // In a line starting "entry n=2", byte 8 is the digit, and flipping its lowest bit turns '2'
  // into '3'. The line still looks well formed, so its check has to catch the change.
  flipped[8] ^= 1;
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Each bad line is complete, with its line end, so none can pass as a torn tail. A new begin
  // line does not allow entry 1 a second time, and nothing may follow an end line, not even a
  // begin.
  const Case cases[] = {
      {"a damaged line before the last", Begin() + flipped + Restored(1)},
      {"an entry before any begin", Restored(1) + Begin()},
      {"an end before any begin", RestoreEndLine(false) + Begin()},
      {"an entry twice", Begin() + Restored(1) + Begin() + Restored(1)},
      {"a line after the end", Begin() + RestoreEndLine(false) + Begin()},
      {"a line of the run's journal", Begin() + JournalDoneLine(1) + Restored(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RestoreRecord record;
    std::string problem;
    EXPECT_FALSE(ParseRestoreJournal(c.bytes, &record, &problem));
    EXPECT_FALSE(problem.empty());
  }
}

TEST(RestoreJournal, TheWriterCutsOffATornLastLineBeforeItGoesOn) {
  TempDir dir;
  const std::string path = dir / "restore";
  RestoreRecord record;
  FileError error;
  std::string problem;
  EXPECT_EQ(ReadRestoreJournal(path, &record, &error, &problem), JournalRead::kMissing);
  EXPECT_EQ(record.state, RestoreState::kNotBegun);

  // The journal stops 15 bytes into the line for entry 2. Were those bytes kept, the next begin
  // line would be joined to them and make a damaged line.
  WriteBytes(path, Begin() + Restored(3) + Restored(2).substr(0, 15));
  RestoreJournalWriter writer;
  ASSERT_TRUE(writer.Open(path));
  // The calls follow the order the journal needs: begin, entries, end. Entry 3 is not handled
  // again, since its line from before the stop still counts.
  ASSERT_TRUE(writer.Begin(3) && writer.Handled({2, LeftReason::kNone}) && writer.Handled({1, LeftReason::kCopyMissing}) &&
              writer.End(true) && writer.Close());
  EXPECT_EQ(ReadBytes(path), Begin() + Restored(3) + Begin() + Restored(2) + Left(1, LeftReason::kCopyMissing) +
                                 RestoreEndLine(true));
  ASSERT_EQ(ReadRestoreJournal(path, &record, &error, &problem), JournalRead::kRead);
  EXPECT_EQ(record.state, RestoreState::kPartlyRestored);
  EXPECT_TRUE(record.anyLeft());
  ASSERT_NE(record.Find(1), nullptr);
  EXPECT_EQ(record.Find(1)->left, LeftReason::kCopyMissing);
  EXPECT_EQ(record.Find(4), nullptr);

  // A damaged journal is not written to.
  WriteBytes(path, Restored(1) + Begin());
  RestoreJournalWriter refused;
  EXPECT_FALSE(refused.Open(path));
  // The same bytes as before show that the refused open neither cut the file nor added to it.
  EXPECT_EQ(ReadBytes(path), Restored(1) + Begin());
}

// A restore's journal over its limit is damaged as a whole, as the run's
// journal is; its writer does not go on with it.
TEST(RestoreJournal, AJournalOverItsLimitIsDamagedAsAWholeAndNotWrittenOn) {
  TempDir dir;
  const std::string restore = dir / "restore";
  WriteBytes(restore, RestoreBeginLine(1) + RestoreEntryLine(HandledEntry{1, LeftReason::kNone}));
  // The two lines written first are valid, so the size alone, one byte over the limit, makes the
  // journal damaged.
  GrowFile(restore, kRestoreJournalLimit + 1);
  RestoreRecord record;
  FileError error;
  std::string problem;
  EXPECT_EQ(ReadRestoreJournal(restore, &record, &error, &problem), JournalRead::kDamaged);
  EXPECT_EQ(problem, TooLargeText(kRestoreJournalLimit));
  // Not even the good entry at the start is reported.
  EXPECT_TRUE(record.handled.empty());
  RestoreJournalWriter writer;
  EXPECT_FALSE(writer.Open(restore));
  EXPECT_EQ(ReadBytes(restore).size(), kRestoreJournalLimit + 1);
}

}  // namespace

namespace {

// The restore's journal takes a line for every entry, flushed to the disk
// before the restore changes the next file: a restore stopped anywhere
// finds every entry it handled.
TEST(RestoreJournal, EachLineIsFlushedBeforeTheNextChange) {
  TempDir dir;
  const RestoreSite site(dir.path());
  LayEveryKindOfChange(site);
  RunEveryKindOfChange(site);
  // Both paths go through GenericPath, as do those of the recorded calls, so that spelling
  // differences do not hide a match.
  const std::string journal = GenericPath(RunsFolderOf(site.prog()) +
                                          ListRunFolders(RunsFolderOf(site.prog())).at(0) + "\\" +
                                          kRestoreJournalName, true);
  const std::string data = GenericPath(site.data(), true);
  // Made after the run, so that the run's own file calls are not counted. No failure is set; it
  // serves here to record the calls.
  FaultFileOps faults;
  ASSERT_EQ(site.Tool({"restore"}), 0);
  long writes = 0, flushes = 0;
  // True from a journal write until the next journal flush; a change in the data folder in between
  // fails the test.
  bool unflushed = false;
  for (const FaultFileOps::Call& call : faults.calls_made()) {
    const std::string first = call.paths.empty() ? std::string() : GenericPath(call.paths[0], true);
    if (first == journal && call.operation == "WriteFile") {
      ++writes;
      unflushed = true;
    } else if (first == journal && call.operation == "FlushFileBuffers") {
      ++flushes;
      unflushed = false;
    } else if (first.rfind(data, 0) == 0 &&
               (call.operation == "MoveFileExA" || call.operation == "DeleteFileA" ||
                call.operation == "RemoveDirectoryA" || call.operation == "SetFileAttributesA")) {
      EXPECT_FALSE(unflushed) << call.operation << " " << first << " before the line before it was flushed";
    }
  }
  // The begin line, a line per entry, the end line: each flushed.
  EXPECT_EQ(writes, static_cast<long>(kEveryKindEntries) + 2);
  EXPECT_GE(flushes, writes);  // and one more as it is closed
}

}  // namespace
