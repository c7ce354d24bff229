// The journal's lines, read back as written; a run stopped while writing the
// last line leaves it unread; a damaged line before it stops the reading.
// And the run folders' names, numbers and retention.
#include "journal/journal.h"
#include "journal/run_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "journal/own_files.h"
#include "journal/run_folder.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/temp_dir.h"

namespace {

// The round-trip test covers just what is listed here, so a new action has to be added by hand.
const JournalAction kAllActions[] = {
    JournalAction::kReplaced,      JournalAction::kMerged,       JournalAction::kInstalled,
    JournalAction::kRemoved,       JournalAction::kMadeNormal,   JournalAction::kSettingsRewritten,
    JournalAction::kBackupWritten, JournalAction::kFolderCreated,
};

// The size and the content are independent: the size is recorded as given, while the hash is taken
// from the content. This lets a test use a size such as 123456789012 without a file of that
// length.
PreRunState Present(std::uint64_t size, FileTimeStamp time, bool readOnly, const std::string& content) {
  PreRunState s;
  s.present = true;
  s.size = size;
  s.lastWriteTime = time;
  s.readOnly = readOnly;
  s.hash = HashBytes(content);
  return s;
}

// The done flag is left at its default, since an entry's own line does not carry it; only a later
// done line sets it when the journal is read.
JournalEntry Entry(std::uint64_t number, JournalAction action, const std::string& path, const PreRunState& before,
                   const std::string& copy, std::optional<ContentHash> after) {
  JournalEntry e;
  e.number = number;
  e.action = action;
  e.path = path;
  e.before = before;
  e.copyName = copy;
  e.after = after;
  return e;
}

void ExpectSameEntry(const JournalEntry& read, const JournalEntry& written) {
  EXPECT_EQ(read.number, written.number);
  EXPECT_EQ(JournalActionWord(read.action), std::string(JournalActionWord(written.action)));
  EXPECT_EQ(read.path, written.path);
  EXPECT_TRUE(read.before == written.before);
  EXPECT_EQ(read.copyName, written.copyName);
  EXPECT_EQ(read.after.has_value(), written.after.has_value());
  // Reading an empty optional is undefined, so the hashes are compared only when both are there;
  // the check before this one has already reported a mismatch in presence.
  if (read.after && written.after) {
    EXPECT_EQ(*read.after, *written.after);
  }
  EXPECT_EQ(read.done, written.done);
}

// A parse failure is recorded but does not stop the caller, which still gets whatever was read.
// Callers that index into the result therefore assert its size first.
std::vector<JournalEntry> Parsed(const std::string& bytes) {
  std::vector<JournalEntry> entries;
  std::string problem;
  EXPECT_TRUE(ParseJournal(bytes, &entries, &problem)) << problem;
  return entries;
}

TEST(Journal, EveryActionAndStateReadsBackAsWritten) {
  const PreRunState absent;
  const PreRunState states[] = {
      absent,
      Present(0, 0, false, ""),
      Present(123456789012ull, 0xFFFFFFFFFFFFFFFFull, true, "old bytes"),
      Present(7, 133500000000000000ull, false, "x"),
  };
  const std::string paths[] = {
      "C:\\KELM\\DB\\aisidb32.fil",
      "C:\\Program Files\\KELM 2D\\db\\",  // blanks and a trailing backslash
      "C:\\a \"quoted\" name\\b=c.fil",
      "/home/user/kelm/tab\there",
      "x",
  };
  // Eight actions times four states give 32 entries, numbered from 1. The path is picked by number
  // % 5, so entry 1 takes paths[1] and entry 5 takes paths[0]. As 4 and 5 share no factor, the
  // pairing shifts with each action, and each state meets all five paths within the first five
  // actions.
  std::uint64_t number = 0;
  std::vector<JournalEntry> written;
  std::string bytes;
  for (JournalAction action : kAllActions) {
    for (const PreRunState& before : states) {
      ++number;
      const bool gone = action == JournalAction::kRemoved;
      // An entry has a pre-run copy only if a file was there before, and the copy's name must be
      // the one made from the entry's own number, or the parser rejects the line. A removed file
      // has no hash afterwards.
      JournalEntry e = Entry(number, action, paths[number % 5], before, before.present ? PreRunCopyName(number) : "",
                             gone ? std::nullopt : std::optional<ContentHash>(HashBytes(std::to_string(number))));
      const std::string line = JournalEntryLine(e);
      EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
      // The only line feed is the last byte, whatever the path holds, so a reader can split the
      // journal at line feeds without cutting an entry in two.
      EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
      written.push_back(e);
      bytes += line;
    }
  }
  const std::vector<JournalEntry> read = Parsed(bytes);
  ASSERT_EQ(read.size(), written.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectSameEntry(read[i], written[i]);
  }
  for (JournalAction action : kAllActions) {
    JournalAction back = JournalAction::kReplaced;
    ASSERT_TRUE(ParseJournalAction(JournalActionWord(action), &back));
    EXPECT_EQ(back, action);
  }
}

TEST(Journal, LinesReadAsTheFormatSays) {
  // The round trip alone would still pass if writer and parser changed together. The fixed texts
  // here catch that, since such a change would leave journals already on disk unreadable.
  JournalEntry e = Entry(3, JournalAction::kMadeNormal, "C:\\KELM 2D\\a.fil", Present(12, 34, true, "abc"), "000003",
                         HashBytes(std::string("abc")));
  const std::string line = JournalEntryLine(e);
  // The checksum is cut off before the comparison. The blank in the path makes the writer quote it
  // and double its backslashes; the next path has no blank and stands bare with single ones.
  EXPECT_EQ(line.substr(0, line.find(" crc=")),
            "entry n=3 action=made_normal path=\"C:\\\\KELM 2D\\\\a.fil\" before=present size=12 time=34 "
            "readonly=yes hash=06b05ab6733a618578af5f94892f3950 copy=000003 after=06b05ab6733a618578af5f94892f3950");
  // An absent file leaves out size, time, readonly and hash altogether, while an empty copy name
  // is still written, as a pair of quotes, so that the field keeps a value.
  const std::string absent = JournalEntryLine(
      Entry(4, JournalAction::kFolderCreated, "C:\\KELM\\new", PreRunState(), "", std::nullopt));
  EXPECT_EQ(absent.substr(0, absent.find(" crc=")),
            "entry n=4 action=folder_created path=C:\\KELM\\new before=absent copy=\"\" after=absent");
  const std::string done = JournalDoneLine(3);
  EXPECT_EQ(done.substr(0, done.find(" crc=")), "done n=3");
}

TEST(Journal, ADoneLineMarksItsEntry) {
  const JournalEntry first = Entry(1, JournalAction::kReplaced, "a", Present(1, 2, false, "a"), "000001", HashBytes("b"));
  const JournalEntry second = Entry(2, JournalAction::kInstalled, "b", PreRunState(), "", HashBytes("c"));
  // The done line comes after its entry and names it by number. The second entry has none, so it
  // must read as started but not finished.
  const std::vector<JournalEntry> read =
      Parsed(JournalEntryLine(first) + JournalDoneLine(1) + JournalEntryLine(second));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_TRUE(read[0].done);
  EXPECT_FALSE(read[1].done);
}

// A run stopped at any byte of the second entry leaves the first alone.
TEST(Journal, ATornLastLineAtEveryCutReadsAsNotWritten) {
  const JournalEntry first =
      Entry(1, JournalAction::kReplaced, "C:\\KELM 2D\\a.fil", Present(10, 20, false, "a"), "000001", HashBytes("b"));
  const JournalEntry second =
      Entry(2, JournalAction::kRemoved, "C:\\KELM 2D\\b.fil", Present(30, 40, true, "c"), "000002", std::nullopt);
  const std::string one = JournalEntryLine(first);
  const std::string both = one + JournalEntryLine(second);
  // The first cut leaves nothing of the second line, and the last one lacks only its final line
  // feed. Even with all its fields, its checksum and the CR in place, a line without that line
  // feed counts as not written.
  for (std::size_t cut = one.size(); cut < both.size(); ++cut) {
    SCOPED_TRACE(cut);
    const std::vector<JournalEntry> read = Parsed(both.substr(0, cut));
    ASSERT_EQ(read.size(), 1u);
    ExpectSameEntry(read[0], first);
  }
  const std::vector<JournalEntry> whole = Parsed(both);
  ASSERT_EQ(whole.size(), 2u);
  ExpectSameEntry(whole[1], second);
  // A cut inside the first line leaves nothing.
  for (std::size_t cut = 0; cut < one.size(); ++cut) EXPECT_TRUE(Parsed(both.substr(0, cut)).empty()) << cut;
  // A whole last line with a byte changed is no torn line: it is damaged,
  // and names its path.
  std::string damaged = both;
  // Offset 10 is the "a" of "action" in "entry n=2 action=...". The line end stays whole, so the
  // line cannot pass for a torn one, and the path behind the changed byte can still be read for
  // the report.
  damaged[one.size() + 10] ^= 1;
  JournalContents contents;
  ParseJournalContents(damaged, &contents);
  ASSERT_EQ(contents.entries.size(), 1u);
  ASSERT_EQ(contents.damaged.size(), 1u);
  EXPECT_EQ(contents.damaged[0].line, 2u);
  EXPECT_EQ(contents.damaged[0].path, second.path);
}

TEST(Journal, ADamagedLineBeforeTheLastIsReported) {
  const std::string first = JournalEntryLine(Entry(1, JournalAction::kMerged, "a", Present(1, 2, false, "a"), "000001", HashBytes("m")));
  const std::string second = JournalEntryLine(Entry(2, JournalAction::kInstalled, "b", PreRunState(), "", HashBytes("n")));
  std::string flipped = first;
  flipped[10] ^= 1;
  std::string noCr = first;
  // Removes the CR and keeps the line feed, so the line is still split off but does not end as the
  // format demands.
  noCr.erase(noCr.size() - 2, 1);
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Where a line is broken, a whole line follows it, so the break cannot be taken for a torn end.
  // The other rows are made of well-formed lines with right checksums and fail for what they say:
  // a repeated number, a done line with no earlier entry, or a copy name other than 000001 for
  // entry 1. That last rule keeps a name in the journal from leading a restore out of the run's
  // folder.
  const Case cases[] = {
      {"a byte changed", flipped + second},
      {"a line cut short", first.substr(0, 30) + "\r\n" + second},
      {"no CR", noCr + second},
      {"an empty line", "\r\n" + second},
      {"a number that does not rise", first + first},
      {"a done line ahead of its entry", JournalDoneLine(1) + first},
      {"a done line for no entry", first + JournalDoneLine(2) + second},
      {"a copy named otherwise than its entry",
       JournalEntryLine(Entry(1, JournalAction::kMerged, "a", Present(1, 2, false, "a"), "../../secret.txt",
                              HashBytes("m"))) + second},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<JournalEntry> entries;
    std::string problem;
    EXPECT_FALSE(ParseJournal(c.bytes, &entries, &problem));
    EXPECT_NE(problem, "");
  }
}

// The folder lines bound what a restore may touch: one program folder,
// then each folder right before the first change in it, never a root, and
// only the folders a run uses. A journal that breaks that is damaged as a
// whole.
TEST(Journal, FolderLinesBeyondTheRunsBoundsDamageTheWholeJournal) {
  // Folder lines with an identity are held to the order: each right before the first change in its
  // folder. Lines without one may all stand first, and may even name a folder with no change in
  // it, as in the third row. The bans on roots hold for both kinds.
  const FolderIdentity id{1, 2};
  const std::string program = JournalFolderLine({"program", "C:\\KELM\\", id});
  const std::string wood = JournalFolderLine({"wood_databases", "C:\\KELM\\wood\\", FolderIdentity{1, 3}});
  // The number is passed in because entry numbers must rise within a journal; a row that repeated
  // one would be refused for that and not for its folders.
  const auto in = [](const char* path, std::uint64_t n) {
    return JournalEntryLine(Entry(n, JournalAction::kInstalled, path, PreRunState(), "", HashBytes("n")));
  };
  struct Case {
    const char* what;
    std::string bytes;
    bool whole;
  };
  // In the torn row nothing readable follows the wood folder's line, which is accepted because its
  // change may be the line that was cut. Where a whole change in another folder follows instead,
  // the same folder line damages the journal.
  const Case cases[] = {
      {"each folder right before its first change", program + in("C:\\KELM\\a", 1) + wood +
                                                        in("C:\\KELM\\wood\\b", 2) + in("C:\\KELM\\c", 3),
       true},
      {"a folder line with its change torn", program + in("C:\\KELM\\a", 1) + wood + "entry n=2 act", true},
      {"a journal from before identities, every folder first",
       JournalFolderLine({"program", "C:\\KELM\\"}) + JournalFolderLine({"redesign_lists", "C:\\elsewhere\\"}) +
           in("C:\\KELM\\a", 1),
       true},
      {"a second program folder line", program + in("C:\\KELM\\a", 1) +
                                           JournalFolderLine({"program", "D:\\", id}) + in("D:\\b", 2),
       false},
      {"a root folder", program + JournalFolderLine({"redesign_lists", "C:\\", FolderIdentity{1, 4}}) +
                            in("C:\\a", 1),
       false},
      {"a share's root", program + JournalFolderLine({"redesign_lists", "\\\\srv\\share\\"}) + in("C:\\KELM\\a", 1),
       false},
      {"the root of a file system", program + JournalFolderLine({"redesign_lists", "/"}) + in("C:\\KELM\\a", 1),
       false},
      {"no program folder line", wood + in("C:\\KELM\\wood\\b", 1), false},
      {"a folder line with no change in it after it", program + wood + in("C:\\KELM\\a", 1), false},
      {"a folder recorded twice", program + wood + in("C:\\KELM\\wood\\b", 1) + wood + in("C:\\KELM\\wood\\c", 2),
       false},
      {"a folder that is not a full path", program + JournalFolderLine({"wood_databases", "wood\\", id}) +
                                               in("wood\\b", 1),
       false},
      {"a folder no run uses", program + JournalFolderLine({"scratch_files", "C:\\KELM\\scratch\\", FolderIdentity{1, 5}}) +
                                   in("C:\\KELM\\scratch\\b", 1),
       false},
      {"a folder word in other letter case", program + JournalFolderLine({"Wood_Databases", "C:\\KELM\\wood\\", FolderIdentity{1, 3}}) +
                                                 in("C:\\KELM\\wood\\b", 1),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JournalContents contents;
    ParseJournalContents(c.bytes, &contents);
    // The two readers have to agree: ParseJournalContents puts the reason in foldersProblem, while
    // ParseJournal fails outright.
    EXPECT_EQ(contents.foldersProblem.empty(), c.whole) << contents.foldersProblem;
    std::vector<JournalEntry> entries;
    std::string problem;
    EXPECT_EQ(ParseJournal(c.bytes, &entries, &problem), c.whole) << problem;
  }
}

TEST(Journal, TheWriterAppendsAndFlushesEachEntryButNotADoneMark) {
  TempDir dir;
  const std::string path = dir / "journal.txt";
  const JournalEntry first = Entry(1, JournalAction::kReplaced, "a b", Present(5, 6, false, "x"), "000001", HashBytes("y"));
  const JournalEntry second = Entry(2, JournalAction::kBackupWritten, "c", PreRunState(), "", HashBytes("z"));
  // No fault is set; the object is here for its trace of the file calls.
  FaultFileOps faults;
  JournalWriter writer;
  ASSERT_TRUE(writer.Open(path));
  auto flushes = [&] {
    long n = 0;
    for (const std::string& op : faults.trace()) n += op == "FlushFileBuffers";
    return n;
  };
  // The flush happens within Write(), so once it returns the entry is on disk and the change it
  // announces may be made. A done mark goes without one: if it is lost, its entry merely reads as
  // not done. The count therefore goes 1, 1, 2.
  ASSERT_TRUE(writer.Write(first));
  EXPECT_EQ(flushes(), 1);
  ASSERT_TRUE(writer.MarkDone(1));
  EXPECT_EQ(flushes(), 1);
  ASSERT_TRUE(writer.Write(second));
  EXPECT_EQ(flushes(), 2);
  ASSERT_TRUE(writer.Close());
  // The file is exactly its lines joined, with no header and nothing added on closing.
  EXPECT_EQ(ReadBytes(path), JournalEntryLine(first) + JournalDoneLine(1) + JournalEntryLine(second));

  std::vector<JournalEntry> entries;
  FileError error;
  std::string problem;
  ASSERT_EQ(ReadJournal(path, &entries, &error, &problem), JournalRead::kRead);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[0].done);
  EXPECT_FALSE(entries[1].done);
  // A journal that is not there has a result of its own, so a caller can tell it from a damaged
  // one.
  EXPECT_EQ(ReadJournal(dir / "none.txt", &entries, &error, &problem), JournalRead::kMissing);
}

TEST(Journal, TheWriterReportsAFailedWriteOrFlushAndRefusesATornJournal) {
  TempDir dir;
  const JournalEntry entry = Entry(1, JournalAction::kInstalled, "a", PreRunState(), "", HashBytes("y"));
  for (const char* operation : {"WriteFile", "FlushFileBuffers"}) {
    SCOPED_TRACE(operation);
    // Each operation gets its own file, as a failed write may leave a journal that the next Open()
    // would refuse.
    const std::string path = dir / (std::string(operation) + ".txt");
    JournalWriter writer;
    ASSERT_TRUE(writer.Open(path));
    // The fault layer is set up only after Open(), so that the first matching call is the one made
    // for the entry and not one made while opening.
    FaultFileOps faults;
    faults.FailOperation(operation, 1, FaultFileOps::Mode::kOnce, plat::ERROR_DISK_FULL);
    EXPECT_FALSE(writer.Write(entry));
    EXPECT_TRUE(writer.error().is(ErrorKind::kDiskFull));
  }
  // Twelve bytes of an entry have no line end. A new line appended there would run on from them
  // and be lost along with them, so the writer declines to open the file.
  WriteBytes(dir / "torn.txt", JournalEntryLine(entry).substr(0, 12));
  JournalWriter writer;
  EXPECT_FALSE(writer.Open(dir / "torn.txt"));
}

// ---- run folders ----

TEST(Journal, AJournalOverItsLimitIsDamagedAsAWholeAndNothingOfItIsRead) {
  TempDir dir;
  const std::string journal = dir / "journal";
  const JournalEntry entry = Entry(1, JournalAction::kInstalled, "C:\\KELM\\a.fil", PreRunState(), "", HashBytes("y"));
  WriteBytes(journal, JournalFolderLine({"program", "C:\\KELM\\"}) + JournalEntryLine(entry) + JournalDoneLine(1));
  // At its limit it reads: the zeros after its lines are a last line cut
  // short.
  GrowFile(journal, kJournalLimit);
  JournalContents contents;
  FileError error;
  ASSERT_EQ(ReadJournalContents(journal, &contents, &error), JournalRead::kRead);
  EXPECT_EQ(contents.entries.size(), 1u);
  EXPECT_TRUE(contents.damaged.empty());
  // A byte more, and none of it is read.
  GrowFile(journal, kJournalLimit + 1);
  // The same contents object still holds the entry from the read before, so the empty lists below
  // also show that a refused read clears what was there.
  EXPECT_EQ(ReadJournalContents(journal, &contents, &error), JournalRead::kDamaged);
  EXPECT_TRUE(contents.entries.empty());
  EXPECT_TRUE(contents.folders.empty());
  EXPECT_EQ(contents.problem, TooLargeText(kJournalLimit));
  std::vector<JournalEntry> entries;
  std::string problem;
  EXPECT_EQ(ReadJournal(journal, &entries, &error, &problem), JournalRead::kDamaged);
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(problem, TooLargeText(kJournalLimit));

  // The marker of a run at work: one line, and no more than its limit.
  const std::string runs = dir.path();
  ASSERT_TRUE(WriteRunningMarker(runs, RunningMarker{7, LocalTime{2026, 12, 16, 9, 14, 2, 0}}));
  RunningMarker marker;
  // Read once at its proper size first, so that the refusal after growing can only come from the
  // length.
  EXPECT_TRUE(ReadRunningMarker(runs, &marker));
  GrowFile(runs + kRunningName, kRunningMarkerLimit + 1);
  EXPECT_FALSE(ReadRunningMarker(runs, &marker));
}

TEST(RunFolder, NamesReadBackAndOnlyTheirOwnShapeReads) {
  LocalTime t;
  // The 999 milliseconds are dropped, not rounded: the name ends in 02, not 03. The number is
  // padded to six digits but not cut, so 1234567 keeps all seven.
  t.year = 2026, t.month = 12, t.day = 17, t.hour = 9, t.minute = 14, t.second = 2, t.millisecond = 999;
  EXPECT_EQ(RunFolderName(42, t), "000042-20261217-091402");
  EXPECT_EQ(RunFolderName(1234567, t), "1234567-20261217-091402");
  for (std::uint32_t runNumber : {1u, 42u, 999999u, 1234567u, 4294967295u}) {
    RunFolderId id;
    ASSERT_TRUE(ParseRunFolderName(RunFolderName(runNumber, t), &id)) << runNumber;
    EXPECT_EQ(id.runNumber, runNumber);
    // The names are compared rather than the times, since the milliseconds do not survive in the
    // name.
    EXPECT_EQ(RunFolderName(id.runNumber, id.started), RunFolderName(runNumber, t));
  }
  // A number has one spelling only: five digits are too few, and 0000042 has a zero more than the
  // padding gives. Month 13 and hour 24 fail although their digits are in place, and 4294967296 is
  // one more than 32 bits hold.
  for (const char* bad : {"", "00042-20261217-091402", "0000042-20261217-091402", "000042-20261317-091402",
                          "000042-20261217-241402", "000042-20261217-0914", "000042_20261217_091402",
                          "000042-20261217-091402x", "4294967296-20261217-091402", "kelmdbconv.log"}) {
    RunFolderId id;
    EXPECT_FALSE(ParseRunFolderName(bad, &id)) << bad;
  }
}

// The clock may go back between runs: the numbers alone order them.
TEST(RunFolder, TheNumberOrdersTheRunsNotTheTime) {
  const std::vector<std::string> names = {
      "000003-20261217-091402", "000010-20200101-000000", "000007-20301231-235959", "notes.txt",
      "000001-20261217-091400", "000009-20261217-091402", "000004-20261217-091402", "000008-20261217-091402",
  };
  // The highest number is 10, so the next is 11, although that folder carries the earliest date of
  // all.
  EXPECT_EQ(NextSequence(names), 11u);
  EXPECT_EQ(NextSequence({}), 1u);
  EXPECT_EQ(NextSequence({"notes.txt"}), 1u);
  // A number above the last a run may take leaves no room: passed over,
  // numbering goes on from the highest that fits. A folder with the last
  // number leaves none: the number after it is no run's to take.
  EXPECT_EQ(NextSequence({"4294967295-20261217-091402", "000007-20261217-091402"}), 8u);
  EXPECT_EQ(NextSequence({"4294967294-20261217-091402", "000007-20261217-091402"}), 8u);
  EXPECT_EQ(NextSequence({"2147483648-20261217-091402", "000007-20261217-091402"}), 8u);
  // These two show that the last number is 2147483647. With it taken, the result is one above
  // kLastRunNumber, computed unsigned so that it does not overflow, and that is how a caller
  // learns there is no room.
  EXPECT_EQ(NextSequence({"2147483646-20261217-091402"}), kLastRunNumber);
  EXPECT_EQ(NextSequence({"2147483647-20261217-091402"}), kLastRunNumber + 1u);
  // Seven names are run folders. The newest five by number, 10, 9, 8, 7 and 4, stay by default,
  // and the rest are listed newest first. Folder 7 gains nothing from its date in 2030.
  EXPECT_EQ(FoldersToRetire(names),
            (std::vector<std::string>{"000003-20261217-091402", "000001-20261217-091400"}));
  // Never counted as the newest, so never the cause of a real run's retirement.
  std::vector<std::string> withHigh = names;
  // If these three counted, they would take three of the five places, and folders 8, 7 and 4 would
  // be retired as well.
  for (const char* high : {"4294967294-20261217-091402", "4294967295-20261217-091403", "2147483648-20261217-091402"})
    withHigh.push_back(high);
  EXPECT_EQ(FoldersToRetire(withHigh), FoldersToRetire(names));
  EXPECT_EQ(FoldersToRetire(names, 2),
            (std::vector<std::string>{"000008-20261217-091402", "000007-20301231-235959", "000004-20261217-091402",
                                      "000003-20261217-091402", "000001-20261217-091400"}));
  EXPECT_TRUE(FoldersToRetire({"000001-20261217-091400", "x"}).empty());

  // The names passed over for their number, which the run names in its log.
  for (const char* name : {"2147483648-20261217-091402", "4294967294-20261217-091402", "4294967295-20261217-091402",
                           "4294967296-20261217-091402", "99999999999999999999999-20261217-091402",
                           "04294967295-20261217-091402", "002147483648-20261217-091402"}) {
    // Leading zeros do not change the verdict here, and the number of 23 digits must be judged
    // without overflowing into one that seems to fit.
    EXPECT_TRUE(RunFolderNumberDoesNotFit(name)) << name;
    EXPECT_FALSE(IsRunFolderName(name)) << name;
  }
  for (const char* name : {"2147483647-20261217-091402", "000042-20261217-091402"}) {
    EXPECT_FALSE(RunFolderNumberDoesNotFit(name)) << name;
    EXPECT_TRUE(IsRunFolderName(name)) << name;
  }
  for (const char* name : {"4294967296-20261317-091402", "4294967296-20261217-0914", "42949672960", "notes.txt", "",
                           "0000042-20261217-091402"}) {
    // These are neither run folders nor names to log: a number too large counts only if the date
    // and time after it are well formed, and 0000042 fits but is spelled wrongly.
    EXPECT_FALSE(RunFolderNumberDoesNotFit(name)) << name;
    EXPECT_FALSE(IsRunFolderName(name)) << name;
  }
}

// However many names a runs folder holds, the newest few are gathered, in
// bounded memory, and all of them counted.
TEST(RunFolder, TheNewestAreGatheredAndAllCounted) {
  const LocalTime t{2026, 12, 17, 9, 14, 2, 0};
  const LocalTime earlier{2020, 1, 1, 0, 0, 0, 0};
  // 7919 shares no factor with 300, so (i * 7919) % 300 takes each value from 0 to 299 once, and
  // adding 1 gives each number from 1 to 300 in scattered order: 1, then 120, and so on.
  std::vector<std::string> names;
  // In no order: 1 to 300, a number twice with another time, and names that
  // are no run folder's or whose number does not fit.
  for (std::uint32_t i = 0; i < 300; ++i) names.push_back(RunFolderName((i * 7919u) % 300u + 1u, t));
  names.push_back(RunFolderName(299, earlier));
  for (const char* other : {"notes.txt", "4294967294-20261217-091402", "2147483648-20261217-091402", "000042-x"})
    names.push_back(other);
  for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{500}}) {
    SCOPED_TRACE(limit);
    NewestRunFolders newest(limit);
    for (const std::string& name : names) newest.Add(name);
    // 300 folders and the repeated 299 make 301. The count does not depend on the limit: with a
    // limit of 0 nothing is kept, yet all are counted.
    EXPECT_EQ(newest.found(), 301u);
    // Keeping none makes FoldersToRetire() list every run folder, newest first, which serves as
    // the full sort to measure the bounded one against. The min() matters for the limit of 500,
    // where resize() would otherwise pad the list with empty names.
    std::vector<std::string> all = FoldersToRetire(names, 0);
    all.resize(std::min(limit, all.size()));
    EXPECT_EQ(newest.Names(), all);
  }
  NewestRunFolders four(4);
  for (const std::string& name : names) four.Add(name);
  // Two folders with the same number are told apart by their time, the later one first. Both take
  // up a place, so 297 no longer fits among the four.
  EXPECT_EQ(four.Names(), (std::vector<std::string>{RunFolderName(300, t), RunFolderName(299, t),
                                                    RunFolderName(299, earlier), RunFolderName(298, t)}));
}

}  // namespace
