// A run folder belongs to the installation it was made in: its journal says
// where that was, and a restore, show or dry run in a copied or renamed
// installation changes nothing and says so; status and list mark the folder.
#include "journal/run_place.h"

#include <gtest/gtest.h>

#include <cctype>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "restoretool/restore_tool.h"
#include "fileio/content_hash.h"
#include "journal/journal.h"
#include "journal/journal_lines.h"
#include "journal/run_folders.h"
#include "fileio/path_rules.h"
#include "platform/temp_names.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/file_ops_doubles.h"
#include "tests/support/json_schema_check.h"
#include "tests/support/paths.h"
#include "tests/support/run_log_check.h"
#include "tests/support/sample_installation.h"
#include "tests/support/temp_dir.h"

namespace {

using States = std::map<std::string, EntryState>;

// What a restore gives back: the installation less the run's records, the
// staging folders (shipped files are not put back), temporary files and
// the folders' own times.
States UsersStates(const std::string& programDir) {
  States states = WithoutRunRecords(FolderStates(programDir));
  for (auto it = states.begin(); it != states.end();) {
    const std::string key = GenericPath(it->first, true);
    const bool staging = key.rfind("temp_", 0) == 0;
    if (staging || plat::IsTempName(key.substr(key.rfind('/') + 1))) {
      it = states.erase(it);
      continue;
    }
    if (it->second.folder) it->second.writeTime = 0;
    ++it;
  }
  return states;
}

// kelmdbrestore lying in `programDir`, and what it printed, a line each.
int Tool(const std::string& programDir, std::vector<std::string> args, std::vector<std::string>* said) {
  args.insert(args.begin(), "kelmdbrestore");
  said->clear();
  return RunRestoreTool(args, programDir, [&](const std::string& line) { said->push_back(line); });
}

// The fields of a printed line, after its event word.
std::map<std::string, std::string> FieldsOf(const std::string& line, std::string* event) {
  const std::size_t blank = line.find(' ');
  *event = line.substr(0, blank);
  LogFields fields;
  EXPECT_TRUE(blank != std::string::npos && ParseLogFields(line.substr(blank + 1), &fields)) << line;
  return std::map<std::string, std::string>(fields.begin(), fields.end());
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A line names a folder when one of its fields is that folder.
void ExpectNamesBoth(const std::map<std::string, std::string>& fields, const std::string& madeIn,
                     const std::string& here, const std::string& line) {
  const auto made = fields.find("made_in");
  const auto at = fields.find("here");
  ASSERT_TRUE(made != fields.end() && at != fields.end()) << line;
  EXPECT_EQ(PathKey(made->second), PathKey(madeIn)) << line;
  EXPECT_EQ(PathKey(at->second), PathKey(here)) << line;
}

class RunFolderPlace : public ::testing::Test {
 protected:
  TempDir dir_;
};

// The issue's own steps: a run in one installation, the installation copied
// (or renamed), then kelmdbrestore in the other folder. Nothing changes in
// either folder; the restore and its dry run exit 3 naming both folders;
// show says so first; list and status mark the run folder. The original
// installation, where it is still there, is restored as usual.
TEST_F(RunFolderPlace, ARunFolderActsOnlyInTheInstallationItWasMadeIn) {
  struct Case {
    const char* name;
    const char* other;
    std::function<void(const std::string& orig, const std::string& other)> move;
    bool originalStays;
  };
  const Case cases[] = {
      {"copied", "copy/", [](const std::string& o, const std::string& c) { CopyTree(o, c); }, true},
      {"renamed", "moved/",
       [](const std::string& o, const std::string& m) {
         ASSERT_EQ(std::rename(WithoutTrailingSeparators(NativePath(o)).c_str(),
                               WithoutTrailingSeparators(NativePath(m)).c_str()),
                   0);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string orig = dir_ / (std::string(c.name) + "-orig/");
    const std::string other = dir_ / (std::string(c.name) + "-" + c.other);
    const SampleArguments args = LayFreshSampleInstallation(orig, SampleScenario::kOldUserCopy);
    const States beforeRun = UsersStates(orig);
    const std::string beforeBytes = ReadBytes(orig + "aisidb32.fil");
    ASSERT_FALSE(beforeBytes.empty());
    RunLikeTheInstaller(orig, args);
    const States afterRun = UsersStates(orig);
    ASSERT_NE(StateDifferences(beforeRun, afterRun), "") << "the run changed nothing";
    c.move(orig, other);
    const States origNow = c.originalStays ? FolderStates(orig) : States{};
    const States otherNow = FolderStates(other);

    std::vector<std::string> said;
    std::string event;
    for (const char* flag : {"", "--dry-run"}) {
      SCOPED_TRACE(flag);
      std::vector<std::string> args2 = {"restore"};
      if (*flag) args2.push_back(flag);
      EXPECT_EQ(Tool(other, args2, &said), kToolFailed) << Joined(said);
      EXPECT_EQ(said.size(), 1u) << Joined(said);
      if (said.empty()) continue;
      const auto fields = FieldsOf(said[0], &event);
      EXPECT_EQ(event, "refused") << said[0];
      EXPECT_EQ(fields.count("reason") ? fields.at("reason") : "", "made_elsewhere") << said[0];
      ExpectNamesBoth(fields, orig, other, said[0]);
    }
    // Nor does it hand back a file's bytes from before the run beside the
    // file, in the other installation; only to a file named with --to,
    // from the run folder, checked by hash.
    EXPECT_EQ(Tool(other, {"get", "1", orig + "aisidb32.fil"}, &said), kToolFailed) << Joined(said);
    ASSERT_EQ(said.size(), 1u) << Joined(said);
    EXPECT_EQ(FieldsOf(said[0], &event).count("made_in"), 1u) << said[0];
    EXPECT_EQ(event, "refused") << said[0];
    const std::string got = dir_ / (std::string(c.name) + "-got.fil");
    EXPECT_EQ(Tool(other, {"get", "1", orig + "aisidb32.fil", "--to", got}, &said), kToolDone) << Joined(said);
    EXPECT_EQ(ReadBytes(got), beforeBytes);

    EXPECT_EQ(Tool(other, {"show"}, &said), kToolDone) << Joined(said);
    ASSERT_FALSE(said.empty());
    ExpectNamesBoth(FieldsOf(said[0], &event), orig, other, said[0]);
    EXPECT_EQ(event, "made_elsewhere") << said[0];

    for (const char* command : {"list", "status"}) {
      Tool(other, {command}, &said);
      ASSERT_FALSE(said.empty()) << command;
      const auto fields = FieldsOf(said[0], &event);
      EXPECT_EQ(fields.count("moved") ? fields.at("moved") : "", "yes") << said[0];
      EXPECT_EQ(PathKey(fields.count("made_in") ? fields.at("made_in") : ""), PathKey(orig)) << said[0];
    }

    if (c.originalStays) {
      EXPECT_EQ(StateDifferences(origNow, FolderStates(orig)), "") << "the original changed";
    }
    EXPECT_EQ(StateDifferences(otherNow, FolderStates(other)), "") << "the other folder changed";

    if (c.originalStays) {
      // In its own installation the run is no one else's: nothing marked.
      Tool(orig, {"list"}, &said);
      ASSERT_FALSE(said.empty());
      EXPECT_EQ(said[0].find(" moved="), std::string::npos) << said[0];
      EXPECT_EQ(Tool(orig, {"restore"}, &said), kToolDone) << Joined(said);
      EXPECT_EQ(StateDifferences(beforeRun, UsersStates(orig)), "");
      EXPECT_EQ(StateDifferences(otherNow, FolderStates(other)), "") << "the copy changed";
    }
  }
}

// The journal's line that says where the run was made: read back as
// written, with or without an identity; only before the first entry, and
// once.
TEST_F(RunFolderPlace, TheJournalRecordsWhereTheRunWasMade) {
  const RunPlace withId{"C:\\KELM 2D\\", FolderIdentity{0xA1B2C3D4u, 0x0001000000000045ull}};
  const RunPlace without{"C:\\KELM 2D\\", std::nullopt};
  JournalEntry entry;
  entry.number = 1;
  entry.action = JournalAction::kInstalled;
  entry.path = "C:\\KELM 2D\\a.fil";
  entry.after = HashBytes("a");
  const std::string entryLine = JournalEntryLine(entry);

  for (const RunPlace& place : {withId, without}) {
    const std::optional<RunPlace> read = FindRunPlace(RunPlaceLine(place) + entryLine);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->folder, place.folder);
    EXPECT_EQ(read->identity.has_value(), place.identity.has_value());
    if (place.identity) {
      EXPECT_TRUE(*read->identity == *place.identity);
    }
  }

  struct Case {
    const char* name;
    std::string bytes;
    bool reads;
    bool placeFound;
  };
  const std::string placeLine = RunPlaceLine(withId);
  const Case cases[] = {
      {"place, then entries", placeLine + entryLine + JournalDoneLine(1), true, true},
      {"no place: a journal of before", entryLine, true, false},
      {"a torn place and nothing after", placeLine.substr(0, placeLine.size() - 2), true, false},
      {"a place after an entry", entryLine + placeLine, false, false},
      {"two places", placeLine + placeLine + entryLine, false, true},
  };
  for (const Case& c : cases) {
    std::vector<JournalEntry> entries;
    std::string problem;
    EXPECT_EQ(ParseJournal(c.bytes, &entries, &problem), c.reads) << c.name << ": " << problem;
    EXPECT_EQ(FindRunPlace(c.bytes).has_value(), c.placeFound) << c.name;
  }
}

// How the recorded place is matched with the folder a command works on:
// the paths by their keys, the identities where both are known, and the
// recorded folder looked at again when the paths differ and the identities
// agree (another name for the same folder, or the folder renamed).
TEST_F(RunFolderPlace, TheRecordedFolderIsMatchedByPathAndIdentity) {
  MakeDirectory(dir_ / "inst");
  MakeDirectory(dir_ / "copy");
  const std::string inst = dir_ / "inst/";
  const std::optional<FolderIdentity> id = IdentityOf(inst);
  ASSERT_TRUE(id.has_value());
  const FolderIdentity other{id->volume, id->index + 1};
  std::string shouted = inst;
  for (char& ch : shouted) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));

  struct Case {
    const char* name;
    std::optional<RunPlace> recorded;
    std::string here;
    PlaceMatch match;
  };
  const Case cases[] = {
      {"nothing recorded", std::nullopt, inst, PlaceMatch::kUnrecorded},
      {"the same folder", RunPlace{inst, id}, inst, PlaceMatch::kHere},
      {"spelt otherwise", RunPlace{shouted + "\\\\", id}, inst, PlaceMatch::kHere},
      {"no identity recorded", RunPlace{inst, std::nullopt}, inst, PlaceMatch::kHere},
      {"another folder of the same name", RunPlace{inst, other}, inst, PlaceMatch::kElsewhere},
      {"a copy", RunPlace{inst, id}, dir_ / "copy/", PlaceMatch::kElsewhere},
      {"a copy, no identity recorded", RunPlace{inst, std::nullopt}, dir_ / "copy/", PlaceMatch::kElsewhere},
      {"renamed: the recorded folder is gone", RunPlace{dir_ / "gone/", id}, inst, PlaceMatch::kElsewhere},
      {"renamed, and another folder took the old name", RunPlace{dir_ / "copy/", id}, inst,
       PlaceMatch::kElsewhere},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchPlace(c.recorded, c.here), c.match) << c.name;

  // The same folder by another name (a drive of its own): the recorded
  // folder still has this one's identity.
  {
    DriveMapOps drive("Q:", dir_.path());
    EXPECT_EQ(MatchPlace(RunPlace{"Q:\\inst\\", id}, inst), PlaceMatch::kHere);
    EXPECT_EQ(MatchPlace(RunPlace{"Q:\\copy\\", id}, inst), PlaceMatch::kElsewhere);
  }

  // Where the system gives no identity, the paths alone decide.
  FaultFileOps faults;
  faults.FailOperation("GetFolderIdentity", 1, FaultFileOps::Mode::kFromThenOn, plat::ERROR_INVALID_FUNCTION);
  EXPECT_EQ(MatchPlace(RunPlace{inst, other}, inst), PlaceMatch::kHere);
  EXPECT_EQ(MatchPlace(RunPlace{inst, id}, dir_ / "copy/"), PlaceMatch::kElsewhere);
  EXPECT_FALSE(IdentityOf(inst).has_value());
}

// A moved installation is never stuck: a run made in another program folder
// does not block the restore of an older run made here (its files, where it
// changed them, are left as changed since). Each case runs and moves the
// program folder (a rename, or a copy put in its place), then restores in
// the folder it ends in, one restore after the other: the exit code, the run
// each takes (0: refused as made elsewhere) and the runs it passes over. A
// run made elsewhere is restored here only through the move the user names
// (--moved-from, "@X" the folder X of the case): its paths mapped come
// first, each from under the old folder to the same path here.
TEST_F(RunFolderPlace, ARunMadeElsewhereDoesNotBlockAnOlderRunMadeHere) {
  struct Restore {
    std::vector<std::string> args;
    int code;
    std::int64_t run;
    std::vector<std::string> passedOver;
    const char* mappedFrom = nullptr;  // the old folder the mapped lines name
  };
  struct Case {
    const char* name;
    // "run"; "to X": renamed to X; "copy": a copy put in its place; "stage":
    // a newer combos.xml staged, which the next run puts over the one run 1
    // replaced
    std::vector<std::string> steps;
    std::vector<Restore> restores;
  };
  const Case cases[] = {
      {"moved and moved back",
       {"run", "to B", "stage", "run", "to A"},
       {{{"restore", "2"}, kToolFailed, 0, {}},
        {{"restore", "1", "--dry-run"}, kToolPartial, 1, {"2"}},
        {{"restore", "1"}, kToolPartial, 1, {"2"}},
        {{"restore"}, kToolFailed, 0, {}},
        {{"restore", "--moved-from", "@B"}, kToolBadUsage, -1, {}},
        // Run 1's staged file is back in its place, and run 2's folder
        // under the old settings' A, outside B, is no path of B.
        {{"restore", "2", "--moved-from", "@B", "--dry-run"}, kToolPartial, 2, {}, "@B"},
        {{"restore", "2", "--moved-from", "@B"}, kToolPartial, 2, {}, "@B"},
        {{"restore", "2", "--moved-from", "@B"}, kToolNothing, -1, {}}}},
      {"moved and moved back, restored as the newest",
       {"run", "to B", "run", "to A"},
       {{{"restore"}, kToolDone, 1, {"2"}}, {{"restore", "1"}, kToolNothing, -1, {}}}},
      {"two moves",
       {"run", "to B", "run", "to C", "run", "to A"},
       {{{"restore", "3"}, kToolFailed, 0, {}}, {{"restore"}, kToolDone, 1, {"3", "2"}}}},
      // Runs 2 and 3 each leave the folder the old settings name, under
      // A, which is no folder of theirs.
      {"two moves, each run restored through its own",
       {"run", "to B", "stage", "run", "to C", "stage", "run", "to A"},
       {{{"restore", "3", "--moved-from", "@B"}, kToolBadUsage, -1, {}},
        {{"restore", "3", "--moved-from", "@C"}, kToolPartial, 3, {}, "@C"},
        {{"restore", "2", "--moved-from", "@B"}, kToolPartial, 2, {}, "@B"},
        {{"restore"}, kToolDone, 1, {}}}},
      {"a copy put in its place, then a run there",
       {"run", "copy", "stage", "run"},
       {{{"restore", "1"}, kToolFailed, 0, {}},
        {{"restore"}, kToolDone, 2, {}},
        {{"restore"}, kToolFailed, 0, {}}}},
      {"a copy put in its place, restored through the move",
       {"run", "copy", "stage", "run"},
       {{{"restore", "1", "--moved-from", "@A"}, kToolBadUsage, -1, {}},
        {{"restore"}, kToolDone, 2, {}},
        {{"restore", "1", "--moved-from", "@A"}, kToolDone, 1, {}, "@A"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = dir_ / (std::string(c.name).substr(0, 8) + std::to_string(&c - cases));
    std::string at = base + "-A/";
    const SampleArguments args = LayFreshSampleInstallation(at, SampleScenario::kOldUserCopy);
    const States beforeRun = UsersStates(at);
    int staged = 0;
    for (const std::string& step : c.steps) {
      if (step == "run") {
        RunLikeTheInstaller(at, args);
        continue;
      }
      if (step == "stage") {
        MakeDirectory(at + "temp_LClists");
        WriteBytes(at + "temp_LClists/combos.xml", "<combos>newer" + std::string(staged, '+') + "</combos>\n");
        SetWriteTime(at + "temp_LClists/combos.xml", 4102444800LL + 1000 * staged++);
        continue;
      }
      const auto rename = [](const std::string& from, const std::string& to) {
        ASSERT_EQ(std::rename(WithoutTrailingSeparators(NativePath(from)).c_str(),
                              WithoutTrailingSeparators(NativePath(to)).c_str()),
                  0);
      };
      if (step == "copy") {
        // As a move between drives does it: a copy, then the original gone.
        CopyTree(at, base + "-copy/");
        RemoveTree(at);
        rename(base + "-copy/", at);
      } else {
        rename(at, base + "-" + step.substr(3) + "/");
        at = base + "-" + step.substr(3) + "/";
      }
    }
    const auto folderOf = [&](const std::string& arg) { return arg[0] == '@' ? base + "-" + arg.substr(1) + "/" : arg; };
    for (const Restore& r : c.restores) {
      std::string joined;
      std::vector<std::string> args;
      for (const std::string& arg : r.args) {
        joined += arg + " ";
        args.push_back(folderOf(arg));
      }
      SCOPED_TRACE(joined);
      const States before = FolderStates(at);
      std::vector<std::string> said;
      EXPECT_EQ(Tool(at, args, &said), r.code) << Joined(said);
      std::vector<std::string> passed;
      std::string event;
      std::int64_t took = -1;
      std::size_t mapped = 0;
      for (const std::string& line : said) {
        if (line.rfind("mapped ", 0) == 0) {
          const auto fields = FieldsOf(line, &event);
          ASSERT_TRUE(r.mappedFrom && fields.count("from") && fields.count("path")) << line;
          EXPECT_EQ(mapped++, static_cast<std::size_t>(&line - said.data())) << "the mapped paths come first";
          const std::string old = folderOf(r.mappedFrom);
          const std::string rest = fields.at("from").substr(std::min(old.size(), fields.at("from").size()));
          EXPECT_TRUE(FolderHolds(old, fields.at("from"))) << line;
          EXPECT_EQ(PathKey(fields.at("path")), PathKey(at + rest)) << line;
        }
        if (line.rfind("passed_over ", 0) == 0) {
          const auto fields = FieldsOf(line, &event);
          passed.push_back(fields.count("run") ? fields.at("run") : "");
          EXPECT_EQ(fields.count("reason") ? fields.at("reason") : "", "made_elsewhere") << line;
          EXPECT_EQ(fields.count("made_in") + fields.count("note"), 2u) << line;
        }
        // What a later run changed is left, with the command that hands
        // back its bytes.
        // Through a move, only a path under no folder moved.
        if (line.rfind("left ", 0) == 0) {
          const auto fields = FieldsOf(line, &event);
          const std::string reason = fields.count("reason") ? fields.at("reason") : "";
          if (reason == "staged_there") continue;  // a newer update staged since stays
          if (r.mappedFrom) {
            EXPECT_EQ(reason, "outside_run_folders") << line;
            if (reason == "outside_run_folders") {
              EXPECT_FALSE(FolderHolds(folderOf(r.mappedFrom), fields.at("path"))) << line;
            }
            continue;
          }
          EXPECT_EQ(reason, "changed_since") << line;
          EXPECT_EQ(fields.count("get"), 1u) << line;
        }
        if (line.rfind("end ", 0) == 0) took = std::stoll(FieldsOf(line, &event).at("run"));
        // A move that names none of the run's folders changes nothing.
        if (line.rfind("refused ", 0) == 0) {
          const std::string reason = FieldsOf(line, &event).at("reason");
          EXPECT_EQ(reason, r.code == kToolBadUsage ? "move_refused" : "made_elsewhere") << line;
          if (reason == "made_elsewhere") took = 0;
        }
      }
      EXPECT_EQ(mapped > 0, r.mappedFrom != nullptr) << Joined(said);
      EXPECT_EQ(took, r.run) << Joined(said);
      EXPECT_EQ(passed, r.passedOver) << Joined(said);
      const bool changes = r.code != kToolFailed && r.run > 0 &&
                           std::find(r.args.begin(), r.args.end(), "--dry-run") == r.args.end();
      if (!changes) {
        EXPECT_EQ(StateDifferences(before, FolderStates(at)), "") << "nothing was to change";
      } else if (r.run == 1 && r.code == kToolDone) {
        EXPECT_EQ(StateDifferences(beforeRun, UsersStates(at)), "");
      }
    }
  }
}

// A run whose libraries lie outside the program folder, both folders moved:
// the program folder's move alone leaves the libraries' entries
// (outside_run_folders); named too (OLDDATA=NEWDATA), they are put back. A
// move that would send a folder of the run outside this installation, or
// into its runs folder, is refused and changes nothing; so does every dry
// run.
TEST_F(RunFolderPlace, AMovedRunIsRestoredOnlyThroughTheFoldersNamed) {
  const std::string a = dir_ / "A/", data = dir_ / "data/", b = dir_ / "B/", moved = dir_ / "moved data/";
  const SampleArguments args = LayFreshSampleInstallation(a, SampleScenario::kOldUserCopy);
  MakeDirectory(data);
  ASSERT_EQ(std::rename(NativePath(a + "libs").c_str(), NativePath(data + "libs").c_str()), 0);
  std::string ini = ReadBytes(a + "kelm2dw.ini");
  for (const char* key : {"MLPATH=", "SPECTRAPATH="}) {
    const std::size_t at = ini.find(std::string("\n") + key);
    ASSERT_NE(at, std::string::npos) << ini;
    ini.replace(at + 1, ini.find_first_of("\r\n", at + 1) - at - 1, key + data + "libs\\");
  }
  WriteBytes(a + "kelm2dw.ini", ini);
  const States beforeRun = UsersStates(a), dataBefore = FolderStates(data);
  RunLikeTheInstaller(a, args);
  ASSERT_NE(StateDifferences(dataBefore, FolderStates(data)), "") << "the run changed the libraries";
  {
    // Where it was made, a move of the libraries alone keeps the program
    // folder's paths.
    const States before = FolderStates(a);
    std::vector<std::string> said;
    EXPECT_EQ(Tool(a, {"restore", "1", "--moved-from", data + "=" + data, "--dry-run"}, &said), kToolDone)
        << Joined(said);
    EXPECT_EQ(StateDifferences(before, FolderStates(a)), "");
  }
  for (const auto& [from, to] : {std::make_pair(a, b), std::make_pair(data, moved)})
    ASSERT_EQ(std::rename(WithoutTrailingSeparators(NativePath(from)).c_str(),
                          WithoutTrailingSeparators(NativePath(to)).c_str()),
              0);

  struct Case {
    std::vector<std::string> moves;
    int code;
    std::size_t outside;  // entries left outside_run_folders
  };
  const std::string elsewhere = dir_ / "elsewhere/";
  MakeDirectory(elsewhere);
  const Case cases[] = {
      {{a + "=" + elsewhere}, kToolBadUsage, 0},                       // the program folder elsewhere
      {{a, a + "lists=" + elsewhere}, kToolBadUsage, 0},               // a folder in it elsewhere
      {{a, data + "=" + b + "kelmdbconv.runs"}, kToolBadUsage, 0},   // into the runs folder
      {{data + "=" + moved}, kToolBadUsage, 0},                        // the program folder not named
      {{a + "nowhere"}, kToolBadUsage, 0},                             // none of the run's folders
      {{a}, kToolPartial, 4},
      {{a, data + "=" + moved}, kToolDone, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> command = {"restore", "1"};
    for (const std::string& move : c.moves) {
      command.push_back("--moved-from");
      command.push_back(move);
    }
    SCOPED_TRACE(Joined(command));
    for (const bool dryRun : {true, false}) {
      if (!dryRun && c.code != kToolBadUsage && &c != &cases[std::size(cases) - 1]) continue;
      std::vector<std::string> args = command;
      if (dryRun) args.push_back("--dry-run");
      const States before = FolderStates(b), movedBefore = FolderStates(moved);
      std::vector<std::string> said;
      EXPECT_EQ(Tool(b, args, &said), c.code) << Joined(said);
      std::size_t outside = 0;
      std::string event;
      for (const std::string& line : said) {
        const auto fields = FieldsOf(line, &event);
        if (event == "left" && fields.at("reason") == "outside_run_folders") {
          ++outside;
          EXPECT_TRUE(FolderHolds(data, fields.at("path"))) << line;
        }
        if (event == "refused") {
          EXPECT_EQ(fields.at("reason"), "move_refused") << line;
        }
      }
      EXPECT_EQ(outside, c.outside) << Joined(said);
      if (dryRun || c.code == kToolBadUsage) {
        EXPECT_EQ(StateDifferences(before, FolderStates(b)), "") << "nothing was to change";
        EXPECT_EQ(StateDifferences(movedBefore, FolderStates(moved)), "") << "nothing was to change";
      }
    }
  }
  // Both folders as before the run, where they are now.
  EXPECT_EQ(StateDifferences(beforeRun, UsersStates(b)), "");
  EXPECT_EQ(StateDifferences(dataBefore, FolderStates(moved)), "");
}

// After a move, the settings the first run wrote name folders under the old
// program folder, and the next run cannot make its lists' folder there: it
// says so with the error, and neither its log nor list counts the folder
// as created. status names each such setting, its folder and what to do.
TEST_F(RunFolderPlace, AfterAMoveTheRunAndStatusSayWhatTheOldSettingsName) {
  const std::string orig = dir_ / "orig/";
  const std::string moved = dir_ / "moved/";
  const SampleArguments args = LayFreshSampleInstallation(orig, SampleScenario::kOldUserCopy);
  RunLikeTheInstaller(orig, args);
  ASSERT_EQ(std::rename(WithoutTrailingSeparators(NativePath(orig)).c_str(),
                        WithoutTrailingSeparators(NativePath(moved)).c_str()),
            0);
  const std::size_t logged = ReadBytes(moved + "kelmdbconv.log").size();
  RunLikeTheInstaller(moved, args);
  const std::string block = ReadBytes(moved + "kelmdbconv.log").substr(logged);

  std::string event;
  bool said = false;
  for (std::size_t at = 0; at < block.size();) {
    const std::size_t end = block.find('\n', at);
    std::string line = block.substr(at, end - at);
    at = end == std::string::npos ? block.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t body = line.find(' ', line.find(' ') + 1);  // after the date and time
    if (body == std::string::npos) continue;
    const auto fields = FieldsOf(line.substr(body + 1), &event);
    if (event == "created") ADD_FAILURE() << "no folder was made: " << line;
    if (event == "skipped" && fields.count("path") && fields.at("path").find("kelm__redesign_lists") != std::string::npos) {
      said = true;
      EXPECT_EQ(fields.count("setting") ? fields.at("setting") : "", "DESIGNLISTPATH") << line;
      EXPECT_EQ(fields.count("error"), 1u) << line;
    }
    if (event == "end") {
      EXPECT_EQ(fields.count("created") ? fields.at("created") : "", "0") << line;
    }
  }
  EXPECT_TRUE(said) << block;

  std::vector<std::string> listed;
  Tool(moved, {"list"}, &listed);
  ASSERT_FALSE(listed.empty());
  const auto fields = FieldsOf(listed[0], &event);
  EXPECT_EQ(fields.count("created"), 0u) << listed[0];
  EXPECT_EQ(fields.count("changes") ? fields.at("changes") : "", "0") << listed[0];

  Tool(moved, {"status"}, &listed);
  ASSERT_EQ(listed.size(), 1u);
  const auto status = FieldsOf(listed[0], &event);
  const std::string note = status.count("note") ? status.at("note") : "";
  for (const std::string& named : {std::string("kelm2dw.ini"), std::string("SHAPEPATH"),
                                   std::string("DESIGNLISTPATH"), WithoutTrailingSeparators(orig), moved})
    EXPECT_NE(note.find(named), std::string::npos) << named << "\n" << listed[0];
  Tool(moved, {"status", "--json"}, &listed);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(JsonSchemaProblems(listed[0], "status"), "") << listed[0];
  EXPECT_NE(listed[0].find("\"stale_settings\":[{\"setting\":\"SHAPEPATH\""), std::string::npos) << listed[0];

  // In a folder that was not moved, nothing is said.
  const std::string other = dir_ / "other/";
  RunLikeTheInstaller(other, LayFreshSampleInstallation(other, SampleScenario::kOldUserCopy));
  Tool(other, {"status", "--json"}, &listed);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_NE(listed[0].find("\"stale_settings\":[]"), std::string::npos) << listed[0];
}

}  // namespace
