// kelmdbrestore diff and salvage over real runs of the sample, for each of
// the three formats: every value diff prints is held against the bytes of
// the file before the run and of the file the run left, and every file
// salvage writes against the whole records of the file it was cut from,
// read here on their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "platform/case_fold.h"
#include "fileio/file_ops.h"
#include "fileio/full_path.h"
#include "tests/support/record_files.h"
#include "tests/support/sample_installation.h"
#include "tests/support/status_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using Kind = RecordKind;

std::int32_t Int32(const std::string& bytes, std::size_t at) { return FileInt32(bytes, at); }

std::uint64_t Bits64(const std::string& bytes, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

std::size_t NameSize(Kind kind) { return RecordNameSize(kind); }
std::vector<std::string> Records(Kind kind, const std::string& bytes) { return FileRecords(kind, bytes); }
std::string Name(Kind kind, const std::string& record) { return RecordNameIn(kind, record); }
const std::string* Named(Kind kind, const std::vector<std::string>& records, const std::string& name) {
  return RecordNamedIn(kind, records, name);
}

// Where a numeric field lies in a record, and whether it is a float64.
struct Place {
  std::size_t at;
  bool isDouble;
};
bool FieldPlace(Kind kind, const std::string& record, const std::string& field, Place* place) {
  std::smatch m;
  const std::size_t n = NameSize(kind);
  if (field == "integer" || field == "items") *place = {n, false};
  else if (field == "version_slot") *place = {36 + 8 * 23, true};
  else if (std::regex_match(field, m, std::regex(R"(value\[(\d+)\])"))) *place = {36 + 8 * std::stoul(m[1]), true};
  else if (std::regex_match(field, m, std::regex(R"(item\[(\d+)\]\.(\d))"))) {
    const std::size_t i = std::stoul(m[1]), f = std::stoul(m[2]);
    if (i >= static_cast<std::size_t>(Int32(record, n))) return false;
    if (kind == Kind::kMovingLoads) *place = {36 + 20 * i + (f == 0 ? 0 : f == 1 ? 8 : 12), f != 1};
    else *place = {84 + 8 * i + f * 8 * static_cast<std::size_t>(Int32(record, 80)), true};
  } else {
    return false;
  }
  return place->at + (place->isDouble ? 8 : 4) <= record.size();
}

// Whether `text`, as diff prints a value, reads back to the field's bytes
// exactly; "" stands for a field the record does not have.
bool ReadsBack(Kind kind, const std::string& record, const std::string& field, const std::string& text) {
  Place place;
  if (!FieldPlace(kind, record, field, &place)) return text.empty();
  if (!place.isDouble) return text == std::to_string(Int32(record, place.at));
  const double value = std::strtod(text.c_str(), nullptr);
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits == Bits64(record, place.at);
}

// The numeric fields in which two records differ, by diff's names.
std::vector<std::string> DifferingFields(Kind kind, const std::string& a, const std::string& b) {
  std::vector<std::string> names = {kind == Kind::kShapes ? "integer" : "items"};
  if (kind == Kind::kShapes) {
    for (int i = 0; i < 23; ++i) names.push_back("value[" + std::to_string(i) + "]");
    names.push_back("version_slot");
  } else {
    const std::int32_t items = std::max(Int32(a, NameSize(kind)), Int32(b, NameSize(kind)));
    for (std::int32_t i = 0; i < items; ++i)
      for (int f = 0; f < (kind == Kind::kMovingLoads ? 3 : 2); ++f)
        names.push_back("item[" + std::to_string(i) + "]." + std::to_string(f));
  }
  std::vector<std::string> differing;
  for (const std::string& field : names) {
    Place pa, pb;
    const bool inA = FieldPlace(kind, a, field, &pa), inB = FieldPlace(kind, b, field, &pb);
    const std::size_t width = inA ? (pa.isDouble ? 8 : 4) : 0;
    if (inA != inB || a.compare(pa.at, width, b, pb.at, width) != 0) differing.push_back(field);
  }
  return differing;
}

// One record's block of diff's plain lines.
struct Block {
  std::string what, name;
  std::vector<std::vector<std::string>> fields;  // field, before, after / field, value
};
std::vector<Block> Blocks(const ToolSaid& said) {
  std::vector<Block> blocks;
  const std::regex head(R"(^(\w+) name=(\S+)$)");
  const std::regex change(R"(^  field=(\S+) before=(\S*) after=(\S*)$)");
  const std::regex value(R"(^  field=(\S+) value=(\S*)$)");
  std::smatch m;
  // An empty value is written "".
  const auto v = [&](int i) { return m[i] == "\"\"" ? std::string() : std::string(m[i]); };
  for (std::size_t i = 1; i < said.lines.size(); ++i) {
    const std::string& line = said.lines[i];
    if (std::regex_match(line, m, head)) blocks.push_back({m[1], m[2], {}});
    else if (std::regex_match(line, m, change) && !blocks.empty()) blocks.back().fields.push_back({m[1], v(2), v(3)});
    else if (std::regex_match(line, m, value) && !blocks.empty()) blocks.back().fields.push_back({m[1], v(2)});
    else ADD_FAILURE() << "a line diff does not write: " << line;
  }
  return blocks;
}

struct DiffCase {
  const char* file;
  Kind kind;
  SampleScenario scenario;
  const char* what;  // the fate of `name`
  const char* name;  // as the user's file spells it
};

// A record the user edited, which the shipped one of its name then stood
// over; the reference database's record of the user's old copy, dropped.
const DiffCase kDiffCases[] = {
    {"gen_db32.fil", Kind::kShapes, SampleScenario::kFirstInstall, "differing", "w10x12"},
    {"libs/ml_lib32.fil", Kind::kMovingLoads, SampleScenario::kFirstInstall, "differing", "hs20"},
    {"libs/rspect32.fil", Kind::kSpectra, SampleScenario::kFirstInstall, "differing", "ubc"},
    {"aiscdb32.fil", Kind::kShapes, SampleScenario::kOldUserCopy, "dropped", nullptr},
};

TEST(RecordDiff, EveryRecordsFateAndEveryChangedValueAsTheBytesHoldThem) {
  for (const DiffCase& c : kDiffCases) {
    SCOPED_TRACE(c.file);
    const SampleInstallation sample(c.scenario);
    const std::string p = sample.programDir();
    const std::string before = ReadBytes(p + c.file);
    sample.Run();
    const std::string after = ReadBytes(p + c.file);
    const std::vector<std::string> was = Records(c.kind, before), is = Records(c.kind, after);
    const ToolSaid said = RunTool(p, {"diff", "1", p + c.file});
    ASSERT_EQ(said.code, 0) << said.text();
    ASSERT_FALSE(said.lines.empty());
    EXPECT_NE(said.lines[0].find(" before=pre_run_copy after=now records_before=" + std::to_string(was.size()) +
                                 " records_after=" + std::to_string(is.size())),
              std::string::npos)
        << said.lines[0];
    const std::vector<Block> blocks = Blocks(said);
    // One block for each record before the run and for each new one.
    std::size_t fresh = 0;
    for (const std::string& r : is) fresh += Named(c.kind, was, Name(c.kind, r)) ? 0 : 1;
    EXPECT_EQ(blocks.size(), was.size() + fresh) << said.text();
    bool found = false;
    for (const Block& b : blocks) {
      SCOPED_TRACE(b.name);
      const std::string* old = Named(c.kind, was, b.name);
      const std::string* now = Named(c.kind, is, b.name);
      if (b.what == "new" || b.what == "dropped") {
        ASSERT_TRUE(b.what == "new" ? !old && now : old && !now);
        // The record's every value, as the file holds it.
        for (const std::vector<std::string>& f : b.fields) {
          if (f[0] == "name") continue;
          EXPECT_TRUE(ReadsBack(c.kind, b.what == "new" ? *now : *old, f[0], f[1])) << f[0];
        }
        found = found || (b.what == c.what && !c.name);
        continue;
      }
      ASSERT_TRUE(old && now);
      // Each changed value printed reads back to the bytes before and after,
      // and no changed value is left out.
      std::vector<std::string> printed;
      for (const std::vector<std::string>& f : b.fields) {
        ASSERT_EQ(f.size(), 3u);
        if (f[0] == "name") continue;
        printed.push_back(f[0]);
        EXPECT_TRUE(ReadsBack(c.kind, *old, f[0], f[1])) << f[0] << " before " << f[1];
        EXPECT_TRUE(ReadsBack(c.kind, *now, f[0], f[2])) << f[0] << " after " << f[2];
      }
      EXPECT_EQ(printed, DifferingFields(c.kind, *old, *now));
      if (c.name && plat::SameFolded(b.name, c.name)) found = b.what == c.what;
    }
    EXPECT_TRUE(found) << said.text();

    // NAME narrows, matched as the merge matches names.
    if (c.name) {
      std::string upper = c.name;
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      const ToolSaid narrowed = RunTool(p, {"diff", "1", p + c.file, upper, "NO-SUCH-RECORD"});
      const std::vector<Block> only = Blocks(narrowed);
      ASSERT_EQ(only.size(), 1u) << narrowed.text();
      EXPECT_EQ(only[0].name, c.name);
      EXPECT_EQ(only[0].what, c.what);
    }
    // The JSON form holds to its schema (RunTool checks it).
    EXPECT_EQ(RunTool(p, {"diff", "1", p + c.file, "--json"}).code, 0);
  }
}

TEST(RecordDiff, AFileChangedSinceTheRunIsSaidSoAndNotCompared) {
  const SampleInstallation sample(SampleScenario::kFirstInstall);
  const std::string p = sample.programDir();
  sample.Run();
  const std::string path = p + "gen_db32.fil";
  WriteBytes(path, ReadBytes(path) + "x");
  const ToolSaid said = RunTool(p, {"diff", "1", path});
  EXPECT_EQ(said.code, 1) << said.text();
  ASSERT_EQ(said.lines.size(), 1u) << said.text();
  EXPECT_NE(said.lines[0].find("after=not_kept"), std::string::npos);
  EXPECT_NE(said.lines[0].find("has changed since run 1"), std::string::npos);
  // A file the run did not change, and one that is no record file.
  EXPECT_EQ(RunTool(p, {"diff", "1", p + "kelmdb32.fil"}).code, 2);
  EXPECT_EQ(RunTool(p, {"diff", "1", p + "kelm2dw.ini"}).code, 64);
  EXPECT_EQ(RunTool(p, {"diff", "7", path, "--json"}).code, 2);
}

// The log's waits line for `path`'s merge: its check= words.
std::string LoggedCheck(const std::string& programDir, const std::string& path) {
  const std::string log = ReadBytes(programDir + "kelmdbconv.log");
  std::smatch m;
  std::string check;
  const std::regex waits("waits [^\r\n]*reason=malformed[^\r\n]*check=(\"[^\"]*\"|\\S+)");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), waits); it != std::sregex_iterator(); ++it)
    if ((*it)[0].str().find(path) != std::string::npos) check = (*it)[1];
  return check;
}

struct SalvageCase {
  const char* file;
  Kind kind;
  bool midRecord;  // else cut inside the header
};

const SalvageCase kSalvageCases[] = {
    {"gen_db32.fil", Kind::kShapes, true},       {"gen_db32.fil", Kind::kShapes, false},
    {"libs/ml_lib32.fil", Kind::kMovingLoads, true}, {"libs/ml_lib32.fil", Kind::kMovingLoads, false},
    {"libs/rspect32.fil", Kind::kSpectra, true}, {"libs/rspect32.fil", Kind::kSpectra, false},
};

TEST(Salvage, EveryWholeRecordOfAMalformedFileAndNoOther) {
  for (const SalvageCase& c : kSalvageCases) {
    SCOPED_TRACE(std::string(c.file) + (c.midRecord ? " cut mid-record" : " cut at the header"));
    const SampleInstallation sample(SampleScenario::kFirstInstall);
    const std::string p = sample.programDir();
    const std::string path = p + c.file;
    const std::string whole = ReadBytes(path);
    const std::vector<std::string> records = Records(c.kind, whole);
    ASSERT_GE(records.size(), 2u);
    const std::size_t header = c.kind == Kind::kMovingLoads ? 8 : 4;
    // Into the second record by half, or inside the header.
    const std::size_t cut = c.midRecord ? header + records[0].size() + records[1].size() / 2 : header - 1;
    const std::string cutBytes = whole.substr(0, cut);
    WriteBytes(path, cutBytes);
    sample.Run();  // the user's file waits: malformed
    ASSERT_EQ(ReadBytes(path), cutBytes);
    const std::string logged = LoggedCheck(p, c.file[0] == 'l' ? std::string(c.file).substr(5) : c.file);
    ASSERT_FALSE(logged.empty()) << ReadBytes(p + "kelmdbconv.log");

    const std::string salvaged = path.substr(0, path.size() - 4) + ".salvaged.fil";
    const ToolSaid said = RunTool(p, {"salvage", path});
    ASSERT_FALSE(said.lines.empty());
    // Where reading stopped and why, in the log's words.
    EXPECT_NE(said.lines[0].find("check=" + logged), std::string::npos) << said.text() << "\nlogged " << logged;
    EXPECT_EQ(ReadBytes(path), cutBytes) << "salvage changed the file it read";
    if (!c.midRecord) {
      EXPECT_EQ(said.code, 2) << said.text();
      EXPECT_EQ(Probe(salvaged), Presence::kMissing) << "an empty file was written";
      EXPECT_NE(said.text().find("Move it away"), std::string::npos) << said.text();
      continue;
    }
    ASSERT_EQ(said.code, 0) << said.text();
    EXPECT_NE(said.lines[0].find("records_read=1 stopped_at=" + std::to_string(header + records[0].size())),
              std::string::npos)
        << said.lines[0];
    EXPECT_NE(said.text().find("next: move " + FullPath(path) + " away"), std::string::npos) << said.text();
    // The header counting the one whole record, then its bytes exactly.
    const std::string expected = std::string("\x01\0\0\0", 4) + (c.kind == Kind::kMovingLoads ? std::string("\x20\0\0\0", 4) : "") + records[0];
    EXPECT_EQ(ReadBytes(salvaged), expected);

    // Never over a file: a second salvage, to the same file or to another
    // file that is there, leaves each as it is.
    WriteBytes(p + "mine.fil", "mine");
    for (const std::vector<std::string>& again :
         {std::vector<std::string>{"salvage", path}, std::vector<std::string>{"salvage", path, "--to", p + "mine.fil"}}) {
      EXPECT_EQ(RunTool(p, again).code, 3);
    }
    EXPECT_EQ(ReadBytes(salvaged), expected);
    EXPECT_EQ(ReadBytes(p + "mine.fil"), "mine");
    EXPECT_EQ(RunTool(p, {"salvage", path, "--to", p + "other.fil"}).code, 0);
    EXPECT_EQ(ReadBytes(p + "other.fil"), expected);
    // The salvaged file reads whole: nothing to salvage from it.
    EXPECT_EQ(RunTool(p, {"salvage", p + "other.fil"}).code, 2);
  }
}

}  // namespace
