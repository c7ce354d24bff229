// The run's log: the line each outcome gives, the block around them, the
// quoting of values, and the file (appended in place, rotated past its
// limit, an unfinished line ended, and never in the run's way).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/entry.h"
#include "convert/run_log.h"
#include "platform/case_fold.h"
#include "platform/fileapi.h"
#include "fileio/full_path.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/file_ops_doubles.h"
#include "tests/support/run_log_check.h"
#include "tests/support/sample_installation.h"
#include "tests/support/temp_dir.h"

namespace {

// The stamps RunLogLines is expected to write for SmallBlock's started and ended times. A stamp
// stops at the seconds, so the 120 and 450 milliseconds set there do not show. Each is 19
// characters long; with the blank after it, the text of a line begins at position 20.
constexpr const char* kStart = "2026-03-04 05:06:07";
constexpr const char* kEnd = "2026-03-04 05:06:09";

// A block as a run over "C:\KELM 2D\" with region 3 and reset would give
// it, with the times fixed.
RunLogBlock SmallBlock() {
  // Returned by value, so each test changes its own block and leaves the others' alone.
  RunLogBlock b;
  b.runNumber = 42;
  b.started = LocalTime{2026, 3, 4, 5, 6, 7, 120};
  b.ended = LocalTime{2026, 3, 4, 5, 6, 9, 450};
  // Agrees with the two times above: 9.450 s less 7.120 s is 2.330 s. The end line is expected to
  // give it as took_ms=2330, so change the three together.
  b.elapsedMs = 2330;
  // The first element is the program itself. The start line leaves it out and joins the rest with
  // a blank, which is why args= is expected as the quoted "3 1".
  b.args = {"C:\\KELM 2D\\kelmdbconv.exe", "3", "1"};
  b.programDir = "C:\\KELM 2D\\";
  b.regionIndex = 3;
  b.resetRegionDefaults = 1;
  b.settings.path = "C:\\KELM 2D\\kelm2dw.ini";
  b.settings.file = SettingsReport::File::kUnchanged;
  // Built for the same folder, region and reset as the block, then given folders of different
  // shapes: absolute ones, ones below the program folder, and relative ones that must be joined to
  // the current folder.
  InstallContext run = ContextFor(b.programDir, 3, 1);
  run.shapeDbDir = "D:\\Shapes\\";
  run.legacyShapeDbPath = "D:\\Shapes\\kelmdb32.fil";
  // The literal holds two backslashes in a row after libs. The lines must show the full path with
  // one, C:\Work\libs\ml_lib32.fil, so this value covers both the joining and the tidying of a
  // doubled separator.
  run.movingLoadLibPath = "libs\\\\ml_lib32.fil";
  run.spectraLibPath = "rspect32.fil";
  run.woodDbDir = "C:\\KELM 2D\\";
  run.redesignListDir = "C:\\KELM 2D\\kelm__redesign_lists\\";
  run.lcListDir = "lists\\LC\\";
  // The context is optional: a block without one has no folders to name. The test of an unreadable
  // settings file resets it.
  b.context = run;
  return b;
}

// Sets the three parts shared by the outcomes here; the caller adds the second file, the error,
// the counts or the names. With the default kNone the line is expected to have no reason= field at
// all.
FileOutcome Outcome(Event event, const std::string& path, Reason reason = Reason::kNone) {
  FileOutcome o;
  o.event = event;
  o.path = path;
  o.reason = reason;
  return o;
}

std::vector<std::string> LinesFrom(std::size_t first, const std::vector<std::string>& lines) {
  // `first` must not exceed the number of lines, or the iterator would start past the end. The
  // caller asserts the size before it calls.
  return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end());
}

// Lines made as on a machine whose current folder is "C:\Work": a relative
// path is written joined to it, on both builds.
class RunLogFormat : public ::testing::Test {
 protected:
  // A member rather than a local, so the fixed folder is in force for the whole body of each test.
  // GoogleTest builds a new fixture for every test, so nothing carries over.
  FixedFolderOps paths_{"C:\\Work"};
};

// Each case puts one outcome into a step named S and compares the line it gives, then parses that
// line back. The expected texts spell out the order of the fields as well as their values.
TEST_F(RunLogFormat, EachKindOfOutcomeGivesItsLine) {
  struct Case {
    const char* what;
    FileOutcome outcome;
    const char* line;  // after the stamp and the step
  };
  FileOutcome installed = Outcome(Event::kInstalled, "D:\\Shapes\\british32.fil");
  // The event decides the key under which `other` is written: from= for an installed, replaced or
  // merged file, to= for a backup, and shipped= for a file that waits.
  installed.other = "C:\\KELM 2D\\temp_databases\\british32.fil";
  FileOutcome replaced = Outcome(Event::kReplaced, "D:\\Shapes\\aisidb32.fil");
  replaced.other = "C:\\KELM 2D\\temp_databases\\aisidb32.fil";
  FileOutcome merged = Outcome(Event::kMerged, "D:\\Shapes\\gen_db32.fil");
  merged.other = "C:\\KELM 2D\\temp_databases\\gen_db32.fil";
  // In the order shipped, carried, superseded, differing, dropped. The names below agree with the
  // counts: two carried, two superseded, and W12X14, one of the superseded, also differing. With
  // nothing dropped, the line is expected to have neither dropped= nor dropped_names=.
  merged.counts = {4, 2, 2, 1, 0};
  merged.carriedNames = {"MYBEAM1", "MY BEAM 2"};
  merged.supersededNames = {"w10x12", "W12X14"};
  merged.differingNames = {"W12X14"};
  // Starts as a copy, so the path and the shipped file stay the same and the counts and names are
  // set anew. Two dropped records bring in dropped=2 and their names; the empty list of differing
  // names leaves out differing_names=, while differing=0 is still written.
  FileOutcome referenceMerged = merged;
  referenceMerged.counts = {4, 1, 1, 0, 2};
  referenceMerged.carriedNames = {"MYBEAM1"};
  referenceMerged.supersededNames = {"w10x12"};
  referenceMerged.differingNames = {};
  referenceMerged.droppedNames = {"REF1", "REF2"};
  FileOutcome backedUp = Outcome(Event::kBackedUp, "D:\\Shapes\\gen_db32.fil");
  backedUp.other = "D:\\Shapes\\gen_db32.BAK";
  // No path here: the file backed up is the staged one, so the line names it as shipped= and has
  // no path= field. The comparison of paths at the end of the loop then expects an empty field.
  FileOutcome stagedBackedUp = Outcome(Event::kBackedUp, "");
  stagedBackedUp.staged = "C:\\KELM 2D\\temp_databases\\aiscdb32.fil";
  stagedBackedUp.other = "D:\\Shapes\\aiscdb32.BAK";
  // The fullest line of the table: the user's file, the shipped one, the reference that was looked
  // for, and the error met. The error follows reference= as its number and its text, error=2 and
  // "file not found".
  FileOutcome noReference = Outcome(Event::kWaits, "D:\\Shapes\\aiscdb32.fil", Reason::kReferenceMissing);
  noReference.other = "C:\\KELM 2D\\temp_databases\\aiscdb32.fil";
  noReference.reference = "C:\\KELM 2D\\temp_databases\\AISCDB32_Reference.FIL";
  noReference.error = ErrorFromCode(plat::ERROR_FILE_NOT_FOUND);
  // The relative path again holds a doubled backslash, so the line must give it joined and tidied.
  // The text of `check` contains blanks and must come out quoted.
  FileOutcome malformed = Outcome(Event::kSkipped, "libs\\\\ml_lib32.fil", Reason::kMalformed);
  malformed.check = "record count beyond the file";
  FileOutcome copyFailed = Outcome(Event::kSkipped, "lists\\LC\\combos.xml", Reason::kCopyFailed);
  copyFailed.error = ErrorFromCode(plat::ERROR_DISK_FULL);
  FileOutcome noBackup = Outcome(Event::kSkipped, "D:\\Shapes\\aiscdb32.fil", Reason::kNoBackup);
  noBackup.error = ErrorFromCode(plat::ERROR_ACCESS_DENIED);
  // A code for which the file layer has no text of its own. The number must still reach the log,
  // with the plain word "error" as its text.
  FileOutcome oddError = Outcome(Event::kSkipped, "D:\\Shapes\\x.fil", Reason::kCopyFailed);
  oddError.error = ErrorFromCode(1392);

  const Case cases[] = {
      {"installed", installed,
       "installed step=S path=D:\\Shapes\\british32.fil from=\"C:\\\\KELM 2D\\\\temp_databases\\\\british32.fil\""},
      {"replaced", replaced,
       "replaced step=S path=D:\\Shapes\\aisidb32.fil from=\"C:\\\\KELM 2D\\\\temp_databases\\\\aisidb32.fil\""},
      {"merged", merged,
       "merged step=S path=D:\\Shapes\\gen_db32.fil from=\"C:\\\\KELM 2D\\\\temp_databases\\\\gen_db32.fil\" "
       "shipped_records=4 carried=2 superseded=2 differing=1 carried_names=\"MYBEAM1, MY BEAM 2\" "
       "superseded_names=\"w10x12, W12X14\" differing_names=W12X14"},
      {"merged with a reference", referenceMerged,
       "merged step=S path=D:\\Shapes\\gen_db32.fil from=\"C:\\\\KELM 2D\\\\temp_databases\\\\gen_db32.fil\" "
       "shipped_records=4 carried=1 superseded=1 differing=0 dropped=2 carried_names=MYBEAM1 superseded_names=w10x12 "
       "dropped_names=\"REF1, REF2\""},
      {"kept identical", Outcome(Event::kKept, "D:\\Shapes\\canada32.fil", Reason::kIdentical),
       "kept step=S path=D:\\Shapes\\canada32.fil reason=identical"},
      {"kept not newer", Outcome(Event::kKept, "D:\\Shapes\\DietrichDB32.fil", Reason::kNotNewer),
       "kept step=S path=D:\\Shapes\\DietrichDB32.fil reason=not_newer"},
      {"kept the user's own", Outcome(Event::kKept, "C:\\KELM 2D\\steel_2d.def", Reason::kUsersOwn),
       "kept step=S path=\"C:\\\\KELM 2D\\\\steel_2d.def\" reason=users_own"},
      {"backed up", backedUp, "backed_up step=S path=D:\\Shapes\\gen_db32.fil to=D:\\Shapes\\gen_db32.BAK"},
      {"a staged file backed up", stagedBackedUp,
       "backed_up step=S shipped=\"C:\\\\KELM 2D\\\\temp_databases\\\\aiscdb32.fil\" to=D:\\Shapes\\aiscdb32.BAK"},
      {"waits for the reference", noReference,
       "waits step=S path=D:\\Shapes\\aiscdb32.fil shipped=\"C:\\\\KELM 2D\\\\temp_databases\\\\aiscdb32.fil\" "
       "reason=reference_missing reference=\"C:\\\\KELM 2D\\\\temp_databases\\\\AISCDB32_Reference.FIL\" error=2 "
       "error_text=\"file not found\""},
      {"removed", Outcome(Event::kRemoved, "C:\\KELM 2D\\temp_databases\\wood32.fil"),
       "removed step=S path=\"C:\\\\KELM 2D\\\\temp_databases\\\\wood32.fil\""},
      {"created", Outcome(Event::kCreated, "lists\\LC\\"), "created step=S path=C:\\Work\\lists\\LC\\"},
      {"skipped malformed", malformed,
       "skipped step=S path=C:\\Work\\libs\\ml_lib32.fil reason=malformed check=\"record count beyond the file\""},
      {"skipped locked", Outcome(Event::kSkipped, "D:\\Shapes\\gen_db32.fil", Reason::kLocked),
       "skipped step=S path=D:\\Shapes\\gen_db32.fil reason=locked"},
      {"skipped unreadable", Outcome(Event::kSkipped, "D:\\Shapes\\gen_db32.fil", Reason::kUnreadable),
       "skipped step=S path=D:\\Shapes\\gen_db32.fil reason=unreadable"},
      {"skipped path too long", Outcome(Event::kSkipped, "D:\\Long\\x.fil", Reason::kPathTooLong),
       "skipped step=S path=D:\\Long\\x.fil reason=path_too_long"},
      {"skipped copy failed", copyFailed,
       "skipped step=S path=C:\\Work\\lists\\LC\\combos.xml reason=copy_failed error=112 error_text=\"disk full\""},
      {"skipped without backup", noBackup,
       "skipped step=S path=D:\\Shapes\\aiscdb32.fil reason=no_backup error=5 error_text=\"access denied\""},
      {"an error the layer does not give", oddError,
       "skipped step=S path=D:\\Shapes\\x.fil reason=copy_failed error=1392 error_text=error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunLogBlock b = SmallBlock();
    // The step's name goes into step=, and its outcomes become the lines between the uses lines
    // and the end line.
    b.record.steps.push_back({"S", {c.outcome}, {}});
    const std::vector<std::string> lines = RunLogLines(b);
    // At least a start, an outcome and an end. The check has to stop the test, because with fewer
    // than two lines the unsigned size() - 2 below would wrap round to a huge index.
    ASSERT_GE(lines.size(), 3u);
    // The last line is the end line, so the outcome's is the one before it. Outcome lines carry
    // the end stamp, not the start stamp of the lines that describe the run.
    EXPECT_EQ(lines[lines.size() - 2], std::string(kEnd) + " " + c.line);
    LogLine parsed;
    EXPECT_TRUE(ParseLogLine(lines[lines.size() - 2], &parsed));
    // Parsing must undo the quoting and give the full path. FullPath works under the same fixed
    // folder, so lists\LC\combos.xml is compared as C:\Work\lists\LC\combos.xml.
    EXPECT_EQ(parsed.Field("path"), FullPath(c.outcome.path));
  }
}

// Compares a whole block line by line, so an added, missing or moved line fails it. The order is
// start, settings, filled values, region, folders used, outcomes, end.
TEST_F(RunLogFormat, ABlockSaysWhatTheRunWasWhatTheSettingsGaveAndTotalsTheOutcomes) {
  RunLogBlock b = SmallBlock();
  b.settings.file = SettingsReport::File::kRewritten;
  b.settings.filled = {{"RESPATH", "C:\\KELM 2D\\"}, {"DESIGNLISTPATH", "C:\\KELM 2D\\kelm__redesign_lists\\"}};
  b.settings.regionWrite = RegionWrite::kAppended;
  b.settings.region = "EUROPE";
  FileOutcome backedUp = Outcome(Event::kBackedUp, "a.fil");
  backedUp.other = "a.BAK";
  b.record.steps.push_back({"InstallDatabases", {Outcome(Event::kReplaced, "a.fil"), backedUp}, {}});
  // A step that did nothing gives no line: the expected block goes straight from InstallDatabases
  // to InstallRegionDefaults.
  b.record.steps.push_back({"RemoveStagingFolder", {}, {}});
  b.record.steps.push_back({"InstallRegionDefaults", {Outcome(Event::kInstalled, "b_2d.def")}, {}});
  const std::string s = std::string(kStart) + " ", e = std::string(kEnd) + " ";
  // The totals count outcome lines alone. Three outcomes give events=3, made up of one installed,
  // one replaced and one backed up; the settings, filled, region and uses lines add nothing.
  // Counts of zero are written too.
  const std::vector<std::string> expected = {
      s + "start version=1.0 run=42 args=\"3 1\" region=3 region_name=EUROPE reset=yes program_dir=\"C:\\\\KELM 2D\\\\\" "
          "cwd=C:\\Work",
      s + "settings path=\"C:\\\\KELM 2D\\\\kelm2dw.ini\" file=rewritten",
      s + "filled key=RESPATH value=\"C:\\\\KELM 2D\\\\\"",
      s + "filled key=DESIGNLISTPATH value=\"C:\\\\KELM 2D\\\\kelm__redesign_lists\\\\\"",
      s + "region key=DefaultRegion value=EUROPE how=appended",
      s + "uses what=shape_databases path=D:\\Shapes\\",
      s + "uses what=shape_databases_whole path=D:\\Shapes\\",
      s + "uses what=legacy_database path=D:\\Shapes\\kelmdb32.fil",
      s + "uses what=moving_load_library path=C:\\Work\\libs\\ml_lib32.fil",
      s + "uses what=spectra_library path=C:\\Work\\rspect32.fil",
      s + "uses what=wood_databases path=\"C:\\\\KELM 2D\\\\\"",
      s + "uses what=redesign_lists path=\"C:\\\\KELM 2D\\\\kelm__redesign_lists\\\\\"",
      s + "uses what=load_combination_lists path=C:\\Work\\lists\\LC\\",
      e + "replaced step=InstallDatabases path=C:\\Work\\a.fil",
      e + "backed_up step=InstallDatabases path=C:\\Work\\a.fil to=C:\\Work\\a.BAK",
      e + "installed step=InstallRegionDefaults path=C:\\Work\\b_2d.def",
      e + "end result=done took_ms=2330 events=3 installed=1 replaced=1 merged=0 kept=0 backed_up=1 removed=0 "
          "created=0 made_normal=0 waits=0 left=0 skipped=0",
  };
  EXPECT_EQ(RunLogLines(b), expected);

  std::string bytes;
  // RunLogProblems takes the bytes of a log file, so the lines need the line breaks the file would
  // have. It refuses a line that ends in a line feed alone.
  for (const std::string& line : RunLogLines(b)) bytes += line + "\r\n";
  EXPECT_EQ(RunLogProblems(bytes), "");
}

// The merged shape databases go to the setting, else the program folder;
// those installed whole take the setting as it is, so that an empty one
// sends them to the current folder. The block names both folders.
TEST_F(RunLogFormat, TheUsesLinesNameTheFoldersTheShapeDatabasesGoTo) {
  struct Case {
    const char* what;
    const char* setting;
    const char* merged;
    const char* whole;
  };
  const Case cases[] = {
      {"a folder", "D:\\Shapes\\", "D:\\Shapes\\", "D:\\Shapes\\"},
      {"none", "", "C:\\KELM 2D\\", "C:\\Work\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunLogBlock b = SmallBlock();
    b.context->shapeDbDir = c.setting;
    std::vector<std::string> folders;
    for (const std::string& text : RunLogLines(b)) {
      LogLine line;
      // Every line of the block has to parse, including those the filter below passes over.
      ASSERT_TRUE(ParseLogLine(text, &line));
      const std::string what = line.Field("what");
      if (what == "shape_databases" || what == "shape_databases_whole") folders.push_back(what + " " + line.Field("path"));
    }
    // Comparing the whole list also checks that each of the two lines appears exactly once, the
    // merged folder first.
    EXPECT_EQ(folders, (std::vector<std::string>{std::string("shape_databases ") + c.merged,
                                                 std::string("shape_databases_whole ") + c.whole}));
  }
}

// In these three cases the run goes on, so the folders it uses still follow the settings line. A
// file that cannot be read is different and has its own test below.
TEST_F(RunLogFormat, TheSettingsFileReadSaysWhatBecameOfTheFile) {
  struct Case {
    const char* what;
    SettingsReport::File file;
    std::uint32_t error;
    const char* line;  // after the stamp
  };
  const Case cases[] = {
      {"none there", SettingsReport::File::kMissing, 0, "settings path=\"C:\\\\KELM 2D\\\\kelm2dw.ini\" file=missing"},
      {"could not be written", SettingsReport::File::kNotWritten, plat::ERROR_DISK_FULL,
       "settings path=\"C:\\\\KELM 2D\\\\kelm2dw.ini\" file=not_written error=112 error_text=\"disk full\""},
      {"path too long", SettingsReport::File::kPathTooLong, 0,
       "settings path=\"C:\\\\KELM 2D\\\\kelm2dw.ini\" file=path_too_long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunLogBlock b = SmallBlock();
    b.settings.file = c.file;
    // A zero in the table stands for no error. The line then ends after file=, with no error= or
    // error_text=.
    b.settings.error = c.error ? ErrorFromCode(c.error) : FileError{};
    // Values meant to be filled are not named when nothing was written.
    b.settings.filled = {{"RESPATH", "C:\\KELM 2D\\"}};
    const std::vector<std::string> lines = RunLogLines(b);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], std::string(kStart) + " " + c.line);
    // Position 20 is just past the stamp and its blank. Finding the first uses line directly after
    // the settings line shows that no filled or region line came between them.
    EXPECT_EQ(LinesFrom(2, lines).front().find("uses what=shape_databases"), 20u);
  }
}

TEST_F(RunLogFormat, ASettingsFileThatCannotBeReadEndsTheBlockSayingNothingWasDone) {
  RunLogBlock b = SmallBlock();
  // The run stopped before it had any folders, so the block must have no uses lines.
  b.context.reset();
  b.args = {"kelmdbconv", "12"};
  // Outside the table of nine regions, 0 to 8. The number is logged as given, and region_name is
  // written as an empty quoted value instead of being left out.
  b.regionIndex = 12;
  b.resetRegionDefaults = 0;
  b.settings.file = SettingsReport::File::kUnreadable;
  b.settings.error = ErrorFromCode(plat::ERROR_SHARING_VIOLATION);
  const std::string s = std::string(kStart) + " ";
  // A stopped line takes the place of the settings line and carries the path and the error. The
  // end line still follows, with result=stopped and every count at zero, so the block is complete.
  const std::vector<std::string> expected = {
      s + "start version=1.0 run=42 args=12 region=12 region_name=\"\" reset=no program_dir=\"C:\\\\KELM 2D\\\\\" "
          "cwd=C:\\Work",
      s + "stopped path=\"C:\\\\KELM 2D\\\\kelm2dw.ini\" reason=unreadable error=32 error_text=\"sharing violation\" "
          "note=\"the settings file cannot be read; nothing was done\"",
      std::string(kEnd) + " end result=stopped took_ms=2330 events=0 installed=0 replaced=0 merged=0 kept=0 "
                          "backed_up=0 removed=0 created=0 made_normal=0 waits=0 left=0 skipped=0",
  };
  EXPECT_EQ(RunLogLines(b), expected);
}

TEST_F(RunLogFormat, AMergeNamesTwentyRecordsOfEachKindThenCountsTheRest) {
  // As a merge gives it: every name, and the count of all.
  FileOutcome merged = Outcome(Event::kMerged, "gen_db32.fil");
  std::string twenty;
  for (int i = 1; i <= 25; ++i) {
    merged.carriedNames.push_back("R" + std::to_string(i));
    // Builds "R1, R2, ..., R20", with the separator before each name but the first. The names R21
    // to R25 go into the outcome alone, which leaves 25 - 20 = 5 for "and 5 more".
    if (i <= 20) twenty += (i > 1 ? ", R" : "R") + std::to_string(i);
  }
  // All four lists get the same 25 names, so one expected text serves for each key.
  merged.supersededNames = merged.differingNames = merged.droppedNames = merged.carriedNames;
  merged.counts = {0, 25, 25, 25, 25};
  RunLogBlock b = SmallBlock();
  b.record.steps.push_back({"S", {merged}, {}});
  std::vector<std::string> lines = RunLogLines(b);
  LogLine line;
  ASSERT_TRUE(ParseLogLine(lines[lines.size() - 2], &line));
  for (const char* key : {"carried_names", "superseded_names", "differing_names", "dropped_names"})
    EXPECT_EQ(line.Field(key), twenty + " and 5 more") << key;

  // Exactly twenty names must be written without any "and ... more". The count is lowered together
  // with the list, to keep the two in agreement.
  merged.carriedNames.resize(20);
  merged.counts.carried = 20;
  // The step holds a copy of the outcome, so the shortened one has to be put in its place before
  // the lines are made again.
  b.record.steps.back().outcomes = {merged};
  lines = RunLogLines(b);
  ASSERT_TRUE(ParseLogLine(lines[lines.size() - 2], &line));
  EXPECT_EQ(line.Field("carried_names"), twenty);
}

TEST_F(RunLogFormat, ValuesFollowTheLogfmtQuoting) {
  struct Case {
    std::string value;
    std::string written;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"C:\\KELM\\a.fil", "C:\\KELM\\a.fil"},  // a backslash alone is written as it is
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"a=b", "\"a=b\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\KELM 2D\\", "\"C:\\\\KELM 2D\\\\\""},
      {"line\r\nbreak\t\x01", "\"line\\r\\nbreak\\t\\u0001\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(LogValue(c.value), c.written);
    LogLine parsed;
    ASSERT_TRUE(ParseLogLine(std::string(kStart) + " e k=" + LogValue(c.value) + " n=1", &parsed));
    EXPECT_EQ(parsed.Field("k"), c.value);
    // The field after the value shows that the parser found where the value ends, which matters
    // most for values with blanks, quotes or an equals sign.
    EXPECT_EQ(parsed.Field("n"), "1");
  }
}

// The check the whole-run tests hold every log to finds what is wrong.
TEST(RunLogCheck, AcceptsOnlyAStoppedRunsUnfinishedLineAndMatchingTotals) {
  const std::string t = "2026-03-04 05:06:07 ";
  const std::string start = t + "start version=1.0\r\n";
  const std::string kept = t + "kept step=S path=a reason=identical\r\n";
  // This end line and the next differ in events= and kept= alone: the first fits a block without
  // outcomes, the second a block with one kept file.
  const std::string end0 = t + "end events=0 installed=0 replaced=0 merged=0 kept=0 backed_up=0 removed=0 created=0 made_normal=0 waits=0 left=0 skipped=0\r\n";
  const std::string end1 = t + "end events=1 installed=0 replaced=0 merged=0 kept=1 backed_up=0 removed=0 created=0 made_normal=0 waits=0 left=0 skipped=0\r\n";
  const std::string waits = t + "waits step=S path=a shipped=b reason=locked\r\n";
  // `result` is placed directly after result=, so a case can pass further fields with it, as in
  // "incomplete waiting=1 failed=0". Every variant says waits=1, so what differs is whether the
  // result agrees with the one waiting file.
  const auto endWaits = [&](const char* result) {
    return t + "end result=" + result + " events=1 installed=0 replaced=0 merged=0 kept=0 backed_up=0 removed=0 "
           "created=0 made_normal=0 waits=1 left=0 skipped=0\r\n";
  };
  struct Case {
    const char* what;
    std::string log;
    bool fine;
  };
  // A cut line or a block without an end is accepted when a new start line follows, as when a run
  // was stopped and another came later. The same cut line followed by more of its own block is
  // refused, and so is a log whose last block has no end.
  const Case cases[] = {
      {"one block", start + kept + end1, true},
      {"a file that waits, counted", start + waits + endWaits("incomplete waiting=1 failed=0"), true},
      {"a file that waits, not counted", start + waits + endWaits("incomplete waiting=0 failed=1"), false},
      {"a file that waits in a run said to be done", start + waits + endWaits("done"), false},
      {"an unfinished line, then the next block", start + t + "kept step=S pa\r\n" + start + end0, true},
      {"an unfinished block, then the next", start + kept + start + end0, true},
      {"an unfinished line inside a block", start + t + "kept step=S pa\r\n" + kept + end1, false},
      {"totals that do not match", start + kept + end0, false},
      {"a line feed alone", start + kept + t + "end events=1 installed=0 replaced=0 merged=0 kept=1 backed_up=0 "
                                               "removed=0 created=0 made_normal=0 waits=0 left=0 skipped=0\n", false},
      {"no end", start + kept, false},
      {"an unquoted blank", start + t + "kept step=S path=a b reason=identical\r\n" + end1, false},
      {"an unclosed quote", start + t + "kept step=S path=\"a\r\n" + end1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunLogProblems(c.log).empty(), c.fine) << RunLogProblems(c.log);
  }
}

// The file itself.
class RunLogFile : public ::testing::Test {
 protected:
  // p_ is built from dir_, so dir_ has to stay declared before it: members are initialised in the
  // order of their declaration. The closing slash lets the file names be appended directly.
  RunLogFile() : p_(dir_ / "KELM 2D/") { MakeDirectory(p_); }
  std::string Log() const { return p_ + kRunLogName; }
  std::string OldLog() const { return p_ + kOldRunLogName; }

  TempDir dir_;
  std::string p_;
};

// The first call finds no log and has to create it; the second adds to what is there. A log this
// short must not be rotated, so no old log appears.
TEST_F(RunLogFile, EachRunAppendsItsLinesInPlaceWithCrLf) {
  AppendRunLog(p_, {"one", "two"});
  AppendRunLog(p_, {"three"});
  EXPECT_EQ(ReadBytes(Log()), "one\r\ntwo\r\nthree\r\n");
  EXPECT_FALSE(PathExists(OldLog()));
}

TEST_F(RunLogFile, ALineLeftUnfinishedByAStoppedRunIsEndedBeforeTheNextBlock) {
  // The text after the last line break is the cut line. The expected CR LF after it keeps "next"
  // from becoming part of it.
  WriteBytes(Log(), "done\r\nhalf a li");
  AppendRunLog(p_, {"next"});
  EXPECT_EQ(ReadBytes(Log()), "done\r\nhalf a li\r\nnext\r\n");
  // A line feed alone ends a line too.
  WriteBytes(Log(), "done\n");
  AppendRunLog(p_, {"next"});
  EXPECT_EQ(ReadBytes(Log()), "done\nnext\r\n");
}

// The size before the append decides. A log of exactly kRunLogLimit bytes still takes the new
// lines in place and so ends up five bytes over, while one byte more moves it aside first.
TEST_F(RunLogFile, ALogOverItsLimitBecomesTheOldLogReplacingAnOlderOne) {
  struct Case {
    const char* what;
    std::size_t size;
    bool rotated;
  };
  const Case cases[] = {
      {"at the limit", kRunLogLimit, false},
      {"one byte over", kRunLogLimit + 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The two bytes of the line break bring the content to exactly c.size. Because it ends in a
    // line break, no extra one is added and the comparison below can be exact.
    const std::string earlier = std::string(c.size - 2, 'x') + "\r\n";
    WriteBytes(Log(), earlier);
    // Both files are written afresh for each case, so the first case leaves nothing that could
    // affect the second. "older" must survive without a rotation and be replaced by one.
    WriteBytes(OldLog(), "older");
    AppendRunLog(p_, {"new"});
    if (c.rotated) {
      EXPECT_TRUE(ReadBytes(OldLog()) == earlier);
      EXPECT_EQ(ReadBytes(Log()), "new\r\n");
    } else {
      EXPECT_EQ(ReadBytes(OldLog()), "older");
      EXPECT_TRUE(ReadBytes(Log()) == earlier + "new\r\n");
    }
  }
}

TEST_F(RunLogFile, AReadOnlyLogIsLeftAsItIs) {
  WriteBytes(Log(), "kept\r\n");
  SetReadOnly(Log(), true);
  AppendRunLog(p_, {"new"});
  EXPECT_EQ(ReadBytes(Log()), "kept\r\n");
  // Windows refuses to delete a read-only file, so the flag is cleared before the test's folder
  // goes.
  SetReadOnly(Log(), false);
}

// Whole runs over the samples, and the log in them.
std::string RunLogOf(const std::string& p) { return ReadBytes(p + kRunLogName); }

// Runs each scenario twice. The first run must rewrite the settings file and the second must find
// nothing left to change in it; both must add well-formed blocks after lines that are already
// there.
TEST(WholeRunLog, EachRunAppendsAWellFormedBlockThatTheStepsLeaveAlone) {
  for (SampleScenario scenario : AllSampleScenarios()) {
    SCOPED_TRACE(ScenarioName(scenario));
    const SampleInstallation sample(scenario);
    const std::string& p = sample.programDir();
    const SampleArguments& args = sample.args();
    // Logs of earlier runs, the old one as large as the limit allows.
    const std::string earlier = "2026-01-01 00:00:00 start version=1.0\r\nhalf a line";
    // As full as a log may be without being rotated itself. The current log is short, so this one
    // must come through the run byte for byte.
    const std::string older(kRunLogLimit, 'o');
    WriteBytes(p + kRunLogName, earlier);
    WriteBytes(p + kOldRunLogName, older);
    sample.Run();
    sample.ExpectResult();

    const std::string log = RunLogOf(p);
    ASSERT_EQ(log.compare(0, earlier.size(), earlier), 0) << "the earlier runs' lines are kept";
    // The two bytes are the CR LF the run adds to end "half a line". Skipping them with the
    // earlier text leaves the new block alone for the check.
    EXPECT_EQ(RunLogProblems(log.substr(earlier.size() + 2)), "");
    EXPECT_TRUE(ReadBytes(p + kOldRunLogName) == older);
    const std::vector<LogLine> block = LastRunLogBlock(log);
    ASSERT_GE(block.size(), 3u);
    EXPECT_EQ(block.front().Field("args"), std::to_string(args.region) + " " + std::to_string(args.reset));
    EXPECT_EQ(block.front().Field("program_dir"), p);
    EXPECT_EQ(block[1].event, "settings");
    EXPECT_EQ(block[1].Field("file"), "rewritten");
    EXPECT_EQ(block.back().Field("result"), "done");
    // No step took the logs for its own: no backup, no copy of them.
    for (const auto& [path, bytes] : FolderSnapshot(p)) {
      std::string lower = path;
      // Folds the letters so that a copy or backup is found however its name is spelled. Any path
      // that contains the program's name must be one of the run's own records.
      for (char& c : lower) c = plat::FoldCase(c);
      if (lower.find("kelmdbconv") != std::string::npos) {
        EXPECT_TRUE(IsRunRecordPath(path)) << path;
      }
    }

    sample.Run();
    EXPECT_EQ(RunLogProblems(RunLogOf(p).substr(earlier.size() + 2)), "");
    // The first run already wrote the values, so applying the rules again gives the same bytes.
    EXPECT_EQ(LastRunLogBlock(RunLogOf(p))[1].Field("file"), "unchanged");
  }
}

// A log that cannot be opened or written changes nothing else: the run
// leaves every other file as a run that logs does, and exits 0.
TEST(WholeRunLog, ALogThatCannotBeWrittenChangesNothingElse) {
  // One way for the log to fail. kOnce fails a single call and lets later ones through;
  // kFromThenOn goes on failing.
  struct Fault {
    const char* what;
    const char* operation;  // the log's operation that fails; "" for every one
    FaultFileOps::Mode mode;
    plat::DWORD error;
  };
  const Fault faults[] = {
      {"every operation on the log fails", "", FaultFileOps::Mode::kFromThenOn, plat::ERROR_ACCESS_DENIED},
      {"locked by another program", "CreateFileA", FaultFileOps::Mode::kOnce, plat::ERROR_SHARING_VIOLATION},
      {"the disk is full", "WriteFile", FaultFileOps::Mode::kFromThenOn, plat::ERROR_DISK_FULL},
      {"the flush fails", "FlushFileBuffers", FaultFileOps::Mode::kOnce, plat::ERROR_WRITE_FAULT},
      {"the close fails", "CloseHandle", FaultFileOps::Mode::kOnce, plat::ERROR_WRITE_FAULT},
  };
  for (SampleScenario scenario : AllSampleScenarios()) {
    SCOPED_TRACE(ScenarioName(scenario));
    SampleInstallation sample(scenario);
    const std::string& p = sample.programDir();
    sample.Run();
    // The result to compare with, from a run that could log. The run's own records are left out
    // because they differ between runs in any case.
    const auto clean = WithoutRunRecords(FolderSnapshot(p));
    for (const Fault& f : faults) {
      SCOPED_TRACE(f.what);
      // Every fault starts from the untouched installation. Over the result of the previous run
      // there would be little left to do, and the comparison would show little.
      sample.LayAgain();
      // Inside the loop this hides the table of the same name. The loop took hold of the table
      // before its body began, so it still goes through all the rows.
      FaultFileOps faults;
      faults.fastDisk = true;
      faults.FailOn(f.operation, kRunLogName, f.mode, f.error);
      CurrentFolder here(p);
      // Calls the program's entry directly, because the exit code is part of what is checked: a
      // log that fails must still give 0.
      EXPECT_EQ(RunUtility({"kelmdbconv", std::to_string(sample.args().region), std::to_string(sample.args().reset)},
                           p, RunWithoutFrame),
                0);
      // Without this, a fault set on a call the run never makes would pass as if it had been
      // survived.
      EXPECT_GE(faults.faults(), 1);
      EXPECT_TRUE(WithoutRunRecords(FolderSnapshot(p)) == clean);
      EXPECT_EQ(RunLogProblems(RunLogOf(p), false), "");
    }
  }
}

// Unlike the test of AppendRunLog alone, this takes a whole run and checks that the installation
// comes out as usual although nothing could be logged.
TEST(WholeRunLog, AReadOnlyLogChangesNothingElseAndStaysAsItWas) {
  const SampleInstallation sample(SampleScenario::kFirstInstall);
  const std::string& p = sample.programDir();
  WriteBytes(p + kRunLogName, "an earlier run\r\n");
  SetReadOnly(p + kRunLogName, true);
  sample.Run();
  sample.ExpectResult();
  EXPECT_EQ(RunLogOf(p), "an earlier run\r\n");
  // The run clears the read-only flag of other files it has to replace; the log's flag must stay
  // set.
  EXPECT_TRUE(IsReadOnly(p + kRunLogName));
  SetReadOnly(p + kRunLogName, false);
}

}  // namespace
