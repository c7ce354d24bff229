// Each kind of line the run writes reads back as written: a block's lines
// through their parsers (record/block_lines.h), and a record's lines
// through the record's reader (record/result_record.h). A line written,
// read and written again gives the same bytes, and only its own kind's
// parser takes it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "record/block_lines.h"
#include "record/result_record.h"
#include "record/words.h"

namespace {

// A fixed time. Each line and record in these tests is written with it, so when a first and a
// second writing differ, the difference comes from the fields and not from the clock.
LocalTime When() {
  LocalTime t;
  t.year = 2026, t.month = 12, t.day = 17, t.hour = 9, t.minute = 14, t.second = 3;
  return t;
}

// How many of the block's parsers take the line.
int KindsTaking(const LogRecord& r) {
  // Each kind has its own variable, since the type of the pointer picks the ParseLine overload. A
  // new kind of line needs a variable here and a term in the sum, or its parser goes uncounted.
  StartLine start;
  InterruptedLine interrupted;
  StoppedLine stopped;
  SettingsLine settings;
  FilledLine filled;
  RegionLine region;
  UsesLine uses;
  RunJournalLine journal;
  PassedOverLine passedOver;
  RetiredLine retired;
  OutcomeLine outcome;
  EndLine end;
  TakeLine take;
  // Each bool counts as 0 or 1. With + every parser runs, where || would end at the first that
  // takes the line and hide a second one.
  return ParseLine(r, &take) + ParseLine(r, &start) + ParseLine(r, &interrupted) + ParseLine(r, &stopped) + ParseLine(r, &settings) +
         ParseLine(r, &filled) + ParseLine(r, &region) + ParseLine(r, &uses) + ParseLine(r, &journal) +
         ParseLine(r, &passedOver) + ParseLine(r, &retired) + ParseLine(r, &outcome) + ParseLine(r, &end);
}

// One line to try. The std::function hides which line type it parses into, so cases of different
// types fit in one vector.
struct LineCase {
  std::string name;
  std::string written;
  std::function<std::string(const LogRecord&)> again;  // "" when its parser does not take it
};

// Line is deduced from the argument and lives on in the lambda, which captures nothing. The line
// is read into a fresh Line, so the second text is built from what the first one carried and not
// from the original struct.
template <typename Line>
LineCase Case(const std::string& name, const Line& line) {
  return {name, WriteLine(When(), line).text(), [](const LogRecord& r) {
            Line read;
            return ParseLine(r, &read) ? WriteLine(When(), read).text() : std::string();
          }};
}

// The fields the outcome cases share. A case whose line names only a shipped file or folder
// empties path again.
OutcomeLine Outcome(const char* event) {
  OutcomeLine o;
  o.event = event;
  o.step = "InstallDatabases";
  o.path = "D:\\Data\\gen_db32.fil";
  return o;
}

std::vector<LineCase> Cases() {
  // These lists fill the fields by position, so reordering fields of one type in the struct would
  // shift values here without a compile error. Trailing fields left out take their defaults.
  StartLine start{"", "2.4", 42, "/quiet 3", 3, "EUROPE", true, false, "C:\\Program Files\\KELM 2D\\", "C:\\"};
  StartLine restore{"kelmdbrestore", "2.4", 0, "restore 42", std::nullopt, "", false, false, "C:\\P\\", ""};
  // Filled first because the waiting and merged cases below reuse its shipped path.
  OutcomeLine kept = Outcome(kEventKept);
  kept.shipped = "C:\\P\\temp_databases\\gen_db32.fil";
  kept.reason = kReasonNotNewer;
  OutcomeLine waits = Outcome(kEventWaits);
  waits.shipped = kept.shipped;
  waits.reason = kReasonReferenceMissing;
  waits.reference = "C:\\P\\temp_databases\\kelmdb32.fil";
  waits.error = LoggedError{32, "sharing_violation"};
  waits.wasReadOnly = true;
  waits.links = 3;
  OutcomeLine folder = Outcome(kEventSkipped);
  folder.reason = kReasonFolderMissing;
  folder.setting = "SHAPEPATH";
  OutcomeLine malformed = Outcome(kEventSkipped);
  malformed.reason = kReasonMalformed;
  // The value holds a colon and spaces, so it reads back whole only if the line marks where a
  // value ends.
  malformed.check = "record 3: name too long";
  OutcomeLine left = Outcome(kEventLeft);
  left.path = "";
  left.shipped = "C:\\P\\temp_databases";
  left.reason = kReasonInvalidName;
  left.detailPath = "C:\\P\\temp_databases\\a\\b";
  OutcomeLine heldBack = Outcome(kEventWaits);
  heldBack.reason = kReasonUnreadable;
  heldBack.note = "the legacy migration could not be done";
  OutcomeLine tooLong = Outcome(kEventWaits);
  tooLong.reason = kReasonPathTooLong;
  tooLong.detailPath = "D:\\Data\\gen_db32.BAK";
  OutcomeLine backedUp = Outcome(kEventBackedUp);
  backedUp.path = "";
  backedUp.shipped = "C:\\P\\temp_databases\\gen_db32.fil";
  backedUp.to = "C:\\P\\kelmdbconv.runs\\x\\1.fil";
  OutcomeLine created = Outcome(kEventCreated);
  created.other = "D:\\Data\\";
  OutcomeLine merged = Outcome(kEventMerged);
  merged.from = kept.shipped;
  // The first braces are the counts: 4 shipped, 2 carried, 1 superseded, 1 differing, 0 dropped.
  // The name lists follow, from carried to dropped. "MY BEAM, 2" contains the same comma and space
  // that separate names in a list, so a reader that merely splits there would make two names of
  // it. W10X12 stands in two lists at once.
  merged.merge = LoggedMerge{{4, 2, 1, 1, 0}, {"MYBEAM1", "MY BEAM, 2"}, {"W10X12"}, {"W10X12"}, {}};
  OutcomeLine dropping = merged;
  dropping.merge = LoggedMerge{{4, 0, 0, 0, 2}, {}, {}, {}, {"REF1", "REF 2"}};
  // The two region lines are opposites: this one has a name and no number, the next has the number
  // 12, outside 0 to 8, and no name.
  RegionLine written{kRegionSetting, "CANADA", std::nullopt, kRegionWritten, "", ""};
  RegionLine notUsed{"", "", 12, kRegionNotUsed, kReasonOutside0To8, "none copied"};
  // One event has a count of 0. Whether or not such a count is written, the line read back must
  // give the same text.
  EndLine done{kResultDone, 0, 0, 120, 3, {{kEventInstalled, 2}, {kEventKept, 1}, {kEventSkipped, 0}}};
  EndLine incomplete{kResultIncomplete, 1, 2, 7, 0, {}};
  // The last 1 here and in the end line below sets a field that the ordinary start and end leave
  // at its default.
  StartLine take{"kelmdbrestore", "2.4", 43, "take 1 D:\\Data\\gen_db32.fil W10X49", std::nullopt, "", false, false,
                 "C:\\P\\", "", 1};
  EndLine taken{kResultDone, 0, 0, 9, 2, {{kEventLeft, 1}}, 1};
  // Each type that KindsTaking tries has at least one case here; a new type needs one too. The
  // names only label failures.
  return {
      Case("start", start),
      Case("a restore's start", restore),
      Case("interrupted", InterruptedLine{41, "2026-12-16 08:00:00", "the run before was stopped"}),
      Case("interrupted, its marker unread", InterruptedLine{0, "", "the run before was stopped"}),
      Case("stopped, settings unreadable",
           StoppedLine{"C:\\P\\kelm.ini", "", kReasonUnreadable, LoggedError{5, "access_denied"}, "nothing done"}),
      Case("stopped, out of memory", StoppedLine{"", "InstallDatabases", kReasonOutOfMemory, std::nullopt, "stop"}),
      Case("settings", SettingsLine{"C:\\P\\kelm.ini", kSettingsRewritten, "", std::nullopt}),
      Case("settings not written",
           SettingsLine{"C:\\P\\kelm.ini", kSettingsNotWritten, kReasonHardLinked, LoggedError{5, "access_denied"}}),
      Case("filled", FilledLine{"SHAPEPATH", "D:\\Shapes"}),
      Case("region written", written),
      Case("region not used", notUsed),
      Case("uses", UsesLine{"shape_databases", "D:\\Shapes\\"}),
      Case("journal", RunJournalLine{"C:\\P\\kelmdbconv.runs\\x\\", 3, "", std::nullopt}),
      Case("journal stopped", RunJournalLine{"", std::nullopt, kReasonNoJournal, LoggedError{112, "disk_full"}}),
      Case("passed over", PassedOverLine{"C:\\P\\kelmdbconv.runs\\x\\", kReasonRunNumberDoesNotFit, "passed over"}),
      Case("retired", RetiredLine{"C:\\P\\kelmdbconv.runs\\old\\"}),
      Case("kept", kept),
      Case("waits", waits),
      Case("skipped, its folder missing", folder),
      Case("skipped, malformed", malformed),
      Case("left", left),
      Case("waits, held back", heldBack),
      Case("waits, a path too long", tooLong),
      Case("backed up", backedUp),
      Case("created", created),
      Case("merged", merged),
      Case("merged, dropping", dropping),
      Case("end", done),
      Case("end, incomplete", incomplete),
      Case("a take's start", take),
      Case("taken", TakeLine{true, "D:\\Data\\gen_db32.fil", "W10X49", "", "", ""}),
      Case("taken as", TakeLine{true, "D:\\Data\\gen_db32.fil", "W10X49", "W10X49 OLD", "", ""}),
      Case("left by a take", TakeLine{false, "D:\\Data\\gen_db32.fil", "W10X49", "", kTakeChangedSince, "changed"}),
      Case("a take's end", taken),
  };
}

TEST(LineRoundTrip, EachKindOfBlockLineReadsBackAsWritten) {
  for (const LineCase& c : Cases()) {
    SCOPED_TRACE(c.name + ": " + c.written);
    LogRecord r;
    ASSERT_TRUE(ParseLogRecord(c.written, &r));
    EXPECT_EQ(c.again(r), c.written);
    // The check above shows that the line's own parser takes it, so a count of 1 means that no
    // other does; 2 would mean two kinds cannot be told apart.
    EXPECT_EQ(KindsTaking(r), 1);
  }
}

TEST(LineRoundTrip, AMergeSaysDroppedOnlyWhenItDroppedARecord) {
  OutcomeLine merged = Outcome(kEventMerged);
  merged.merge = LoggedMerge{{4, 2, 1, 1, 0}, {}, {}, {}, {}};
  // The whole body is compared, without the time, so this also fixes the order of the keys and
  // shows that empty name lists add nothing.
  EXPECT_EQ(WriteLine(When(), merged).body(),
            "merged step=InstallDatabases path=D:\\Data\\gen_db32.fil shipped_records=4 carried=2 superseded=1 "
            "differing=1");
  merged.merge->counts.dropped = 2;
  // The space before the key keeps the search from matching the end of a longer key.
  EXPECT_NE(WriteLine(When(), merged).body().find(" dropped=2"), std::string::npos);
}

TEST(LineRoundTrip, AMergeListsTwentyNamesOfAKindAndCountsTheRest) {
  OutcomeLine merged = Outcome(kEventMerged);
  LoggedMerge m;
  for (int i = 0; i < 25; ++i) m.superseded.push_back("R" + std::to_string(i));
  // The count is set apart from the list. After reading it is still 25, while the list holds only
  // the 20 names written, R0 to R19.
  m.counts.superseded = 25;
  merged.merge = m;
  LogRecord r;
  ASSERT_TRUE(ParseLogRecord(WriteLine(When(), merged).text(), &r));
  OutcomeLine read;
  ASSERT_TRUE(ParseLine(r, &read));
  ASSERT_TRUE(read.merge);
  EXPECT_EQ(read.merge->counts.superseded, 25);
  EXPECT_EQ(read.merge->superseded, std::vector<std::string>(m.superseded.begin(), m.superseded.begin() + 20));
  const std::string listed = r.Field(kKeySupersededNames);
  // The text from the last comma on: R19 is the twentieth name and 25 - 20 = 5 are left. The
  // reader must take "and 5 more" off the last name.
  EXPECT_EQ(listed.substr(listed.rfind(',')), ", R19 and 5 more");
}

// A record holding each kind of line, one kind more than the one before.
std::vector<std::pair<std::string, ResultRecord>> Records() {
  ResultRecord record;
  record.runNumber = 42;
  record.result = {kResultDone, 0, 0};
  // The vector holds copies, so what is added to record below does not change the entries already
  // stored.
  std::vector<std::pair<std::string, ResultRecord>> records = {{"record, result, end", record}};
  record.result = {kResultIncomplete, 1, 2};
  record.fates.push_back({"C:\\P\\temp_LClists\\combos.xml", kFateWaits, kReasonCopyFailed, true});
  record.fates.push_back({"C:\\P\\kelm__region_defaults\\CANADA\\steel_2d.def", kFateInstalled, "", false});
  records.push_back({"fates", record});
  record.merges.push_back({"D:\\Data\\gen_db32.fil", "C:\\P\\gen_db32.fil", {4, 0, 0, 0, 0}, {}, {}, {}, {}});
  records.push_back({"a merge without names", record});
  // The carried count is 3 but only two names are listed, so a reader that counted the names would
  // change the bytes. The quotes inside a name have to survive as well.
  record.merges.push_back({"D:\\Data\\ml_lib32.fil", "C:\\P\\ml_lib32.fil", {4, 3, 1, 1, 2},
                           {"MYBEAM1", "MY \"BEAM\" 2"}, {"W10X12"}, {"W10X12"}, {"REF1", "REF 2"}});
  records.push_back({"a merge naming each kind", record});
  return records;
}

TEST(LineRoundTrip, EachKindOfRecordLineReadsBackAsWritten) {
  for (const auto& [name, record] : Records()) {
    SCOPED_TRACE(name);
    const std::string bytes = ResultRecordText(record, When());
    ResultRecord read;
    std::string why;
    // 42 is the run number that Records gives each record.
    ASSERT_TRUE(ParseResultRecord(bytes, 42, &read, &why)) << why << "\n" << bytes;
    EXPECT_EQ(ResultRecordText(read, When()), bytes);
    // Equal bytes alone would not show a field that the writer leaves out both times, so the sizes
    // and some merge fields are also compared with the original. The merge count is asserted
    // because the loop indexes both vectors.
    EXPECT_EQ(read.fates.size(), record.fates.size());
    ASSERT_EQ(read.merges.size(), record.merges.size());
    for (std::size_t i = 0; i < read.merges.size(); ++i) {
      EXPECT_EQ(read.merges[i].counts.dropped, record.merges[i].counts.dropped);
      EXPECT_EQ(read.merges[i].carried, record.merges[i].carried);
      EXPECT_EQ(read.merges[i].dropped, record.merges[i].dropped);
    }
  }
}

}  // namespace
