/*
 * Turns a run's result into text lines with a count and a check, and reads them back, refusing the
 * whole record at the first fault. ResultRecordText builds the lines in memory and closes them
 * with the end line; WriteResultRecord stores them in the run folder. On reading, from bytes or
 * from the file, the lines go in order through TakeLine, and Finish, called once after the last,
 * makes the checks that need the whole record before handing it over. Both directions share the
 * key tables, but a change to a line's form must be made on both sides.
 */
#include "record/result_record.h"

#include <cstdio>
#include <utility>

#include "record/outcome_words.h"
#include "record/words.h"
#include "record/log_line.h"
#include "record/log_reading.h"
#include "fileio/content_hash.h"
#include "fileio/file_ops.h"
#include "fileio/file_stream.h"
#include "fileio/line_reader.h"
#include "fileio/own_file_writes.h"
#include "fileio/full_path.h"
#include "fileio/path_rules.h"

namespace {

// The kinds of a merge's names, in the order their lines follow it: each
// line's event is the kind, the same word as its count.
struct NamesKind {
  const char* kind;
  std::vector<std::string> RecordedMerge::*names;
  std::int64_t MergeCounts::*count;
};
// The shipped count has no row, since no names are kept for it. The writer, Take and Finish all
// walk or search this table, so a new row takes effect in all three.
const NamesKind kKinds[] = {{kKeyCarried, &RecordedMerge::carried, &MergeCounts::carried},
                            {kKeySuperseded, &RecordedMerge::superseded, &MergeCounts::superseded},
                            {kKeyDiffering, &RecordedMerge::differing, &MergeCounts::differing},
                            {kKeyDropped, &RecordedMerge::dropped, &MergeCounts::dropped}};

const NamesKind* KindOf(const std::string& event) {
  for (const NamesKind& k : kKinds)
    if (event == k.kind) return &k;
  return nullptr;
}

// Sixteen zero-padded digits and the closing null fill the 17 bytes: 0xab gives 00000000000000ab.
// The reader compares the check as text, so the width and the lower case matter.
std::string CheckText(std::uint64_t check) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(check));
  return text;
}

// Tests the form alone, not whether the word is a known reason: copy_failed passes, W10 does not.
// An empty word passes, since a fate may have no reason.
bool IsWord(const std::string& word) {
  for (char c : word)
    if (!((c >= 'a' && c <= 'z') || c == '_')) return false;
  return true;
}

bool IsFateWord(const std::string& word) {
  for (const char* fate : kFateWords)
    if (word == fate) return true;
  return false;
}

bool Refuse(std::string* why, std::string text) {
  *why = std::move(text);
  return false;
}

}  // namespace

std::string ResultRecordText(const ResultRecord& r, const LocalTime& when) {
  // Every line has the same stamp; a merge's names are one line each, and
  // a merge may carry a hundred thousand.
  const std::string stamp = LogStamp(when) + " ";
  std::size_t names = 0;
  for (const RecordedMerge& m : r.merges)
    names += m.carried.size() + m.superseded.size() + m.differing.size() + m.dropped.size();
  std::string bytes;
  // Only an estimate, to save regrowing the string; longer paths or names still fit.
  bytes.reserve(1024 + r.fates.size() * 160 + r.merges.size() * 320 + names * (stamp.size() + 32));
  std::int64_t lines = 0;
  const auto add = [&](const RunLogLine& line) {
    bytes += stamp;
    bytes += line.body();
    bytes += "\r\n";
    ++lines;
  };
  add(RunLogLine(when, kEventRecord).Field(kKeyVersion, std::int64_t{1}).Field(kKeyRun, static_cast<std::int64_t>(r.runNumber)));
  add(RunLogLine(when, kEventResult)
          .Field(kKeyResult, r.result.result)
          .Field(kKeyWaiting, r.result.waiting)
          .Field(kKeyFailed, r.result.failed));
  for (const RecordedFate& f : r.fates) {
    RunLogLine line(when, kEventFate);
    line.Field(kKeyPath, f.path).Field(kKeyFate, f.fate);
    if (!f.reason.empty()) line.Field(kKeyReason, f.reason);
    // Written for an unstaged file alone: the reader takes a missing field as staged.
    if (!f.staged) line.Field(kKeyStaged, kNo);
    add(line);
  }
  const std::string nameKey = std::string(" ") + kKeyName + "=";
  for (const RecordedMerge& m : r.merges) {
    RunLogLine line(when, kEventMerged);
    line.Field(kKeyPath, m.path).Field(kKeyFrom, m.from);
    // The record has every count, dropped too.
    for (const MergeCountKey& c : kMergeCountKeys) line.Field(c.key, m.counts.*c.count);
    add(line);
    // A name's line, as RunLogLine(when, kind).Field(kKeyName, name) gives it.
    for (const NamesKind& k : kKinds) {
      // A name line does not say which merge it belongs to, and the reader gives it to the latest
      // one, so the names must come before the next merged line.
      for (const std::string& name : m.*k.names) {
        bytes += stamp;
        bytes += k.kind;
        bytes += nameKey;
        bytes += LogValue(name);
        bytes += "\r\n";
        ++lines;
      }
    }
  }
  // Taken before the end line is appended, so it covers the earlier lines with their stamps, CR
  // and LF, but not the end line itself.
  const std::string check = CheckText(CheckBytes(bytes.data(), bytes.size()));
  bytes += RunLogLine(when, kEventEnd).Field(kKeyLines, lines).Field(kKeyCheck, check).text() + "\r\n";
  return bytes;
}

bool WriteResultRecord(const std::string& runFolder, const ResultRecord& record, const LocalTime& when) {
  return WriteNote(runFolder + kResultRecordName, ResultRecordText(record, when));
}

namespace {

// Reads a record a line at a time (each without its line feed, and whether
// it had one), refusing it at the first line that is wrong.
class ResultRecordReader {
 public:
  explicit ResultRecordReader(std::uint32_t run) : run_(run) {}

  void TakeLine(const std::string& text, bool ended) {
    // A reason already set means the record is refused: the first fault is kept and later lines
    // are ignored.
    if (!why_.empty()) return;
    if (ended_) return Stop("bytes after its end line");
    const std::string number = "line " + std::to_string(lines_ + 1);
    // `ended` says that the line feed was there, and the text must still end in its CR, so a last
    // line torn at any point stops here.
    if (!ended || text.empty() || text.back() != '\r') return Stop(number + " is cut short");
    LogRecord line;
    if (!ParseLogRecord(text.substr(0, text.size() - 1), &line)) return Stop(number + " does not read");
    if (lines_ == 0 && (line.event != kEventRecord || line.Field(kKeyVersion) != "1"))
      return Stop("it is not a record of this version");
    if (!Take(line, number)) return;
    // The end line is neither counted nor hashed: its own count and check speak of the lines
    // before it.
    if (ended_) return;
    ++lines_;
    // The text still has its CR but not its line feed, which is put back so that the hash sees the
    // bytes the writer hashed.
    check_.Add(text.data(), text.size());
    check_.Add("\n", 1);
  }

  // After the last line: false, with `why`, when the record is refused.
  bool Finish(ResultRecord* out, std::string* why);

 private:
  void Stop(std::string text) { why_ = std::move(text); }
  bool Take(const LogRecord& line, const std::string& number);

  std::uint32_t run_;
  ResultRecord r_;
  std::int64_t lines_ = 0;
  // The merge that name lines are added to: null until the first merged line, then the last
  // element of r_.merges. It must be set again after each push_back, which may move the elements.
  RecordedMerge* merge_ = nullptr;
  bool ended_ = false;
  CheckHasher check_;  // of the lines before the end line
  std::string why_;
};

bool ResultRecordReader::Take(const LogRecord& line, const std::string& number) {
  const auto refuse = [&](std::string text) {
    Stop(std::move(text));
    return false;
  };
  if (line.event == kEventRecord) {
    if (lines_ != 0) return refuse(number + " starts another record");
    const std::int64_t n = line.Number(kKeyRun);
    // Keeps the number within 1 to 4294967295, so the cast below loses nothing. A run_ of 0
    // accepts the record of any run.
    if (n <= 0 || n > 0xFFFFFFFFll || (run_ != 0 && n != run_)) return refuse("it is not the record of this run");
    r_.runNumber = static_cast<std::uint32_t>(n);
  } else if (line.event == kEventResult) {
    r_.result.result = line.Field(kKeyResult);
    r_.result.waiting = line.Number(kKeyWaiting);
    r_.result.failed = line.Number(kKeyFailed);
    if ((r_.result.result != kResultDone && r_.result.result != kResultIncomplete &&
         r_.result.result != kResultStopped) ||
        r_.result.waiting < 0 || r_.result.failed < 0)
      return refuse(number + ": no result");
  } else if (line.event == kEventFate) {
    RecordedFate f{line.Field(kKeyPath), line.Field(kKeyFate), line.Field(kKeyReason), !line.Has(kKeyStaged)};
    if (f.path.empty() || !IsFateWord(f.fate) || !IsWord(f.reason) || (!f.staged && line.Field(kKeyStaged) != kNo))
      return refuse(number + ": no fate");
    r_.fates.push_back(std::move(f));
  } else if (line.event == kEventMerged) {
    RecordedMerge m;
    m.path = line.Field(kKeyPath);
    m.from = line.Field(kKeyFrom);
    for (const MergeCountKey& c : kMergeCountKeys) {
      m.counts.*c.count = line.Number(c.key);
      if (m.counts.*c.count < 0) return refuse(number + ": " + c.key + " is no count");
    }
    if (m.path.empty()) return refuse(number + ": a merge without its file");
    r_.merges.push_back(std::move(m));
    merge_ = &r_.merges.back();
  } else if (line.event == kEventEnd) {
    std::uint64_t check = 0;
    // lines_ and check_ cover just the lines before this one: after five of them, lines=5 passes
    // and lines=6 is refused.
    if (line.Number(kKeyLines) != lines_ || !check_.Check(&check) || line.Field(kKeyCheck) != CheckText(check))
      return refuse("its end line does not match its lines");
    ended_ = true;
  } else if (const NamesKind* kind = merge_ ? KindOf(line.event) : nullptr) {
    if (!line.Has(kKeyName)) return refuse(number + ": a name line without its name");
    ((*merge_).*kind->names).push_back(line.Field(kKeyName));
  } else {
    // A name line that comes before any merge ends here too, as its kind is looked up only once
    // merge_ is set.
    return refuse(number + ": " + line.event + " is not a line of a record");
  }
  return true;
}

// Fills `out` only when every check passes, and by moving the record out of the reader, so it is
// good for one call.
bool ResultRecordReader::Finish(ResultRecord* out, std::string* why) {
  if (why_.empty() && !ended_) Stop("it has no end line");
  if (why_.empty() && r_.result.result.empty()) Stop("it has no result");
  if (!why_.empty()) return Refuse(why, why_);
  ResultRecord& r = r_;
  // The files that wait are counted from their fates.
  std::int64_t waiting = 0;
  // Unstaged files that wait count here as well, though InstallReport::Waiting leaves them out, so
  // the result's waiting count must include them.
  for (const RecordedFate& f : r.fates) waiting += f.fate == kFateWaits;
  if (waiting != r.result.waiting)
    return Refuse(why, "it counts " + std::to_string(r.result.waiting) + " files waiting and gives the fate of " +
                           std::to_string(waiting));
  // Every record the merge replaced or dropped named, and no more; of the
  // carried ones (all in the user's file), no more than it counts.
  for (RecordedMerge& m : r.merges) {
    // Only the carried names may be fewer than their count: superseded=3 with two names is
    // refused, while carried=300 with twenty passes.
    for (const NamesKind& k : kKinds)
      if (k.count != &MergeCounts::carried && static_cast<std::int64_t>((m.*k.names).size()) != m.counts.*k.count)
        return Refuse(why, "the merge of " + m.path + " does not name every record it counts");
    if (static_cast<std::int64_t>(m.carried.size()) > m.counts.carried)
      return Refuse(why, "the merge of " + m.path + " names more records carried than it counts");
  }
  *out = std::move(r);
  return true;
}

}  // namespace

bool ParseResultRecord(const std::string& bytes, std::uint32_t run, ResultRecord* record, std::string* why) {
  ResultRecordReader reader(run);
  ForEachLine(bytes, [&](const std::string& line, bool ended) { reader.TakeLine(line, ended); });
  return reader.Finish(record, why);
}

ResultRecordRead ReadResultRecord(const std::string& runFolder, std::uint32_t run, ResultRecord* record,
                                  std::string* why) {
  const std::string path = runFolder + kResultRecordName;
  const FileFacts facts = Inspect(path);
  if (facts.presence == Presence::kMissing) return ResultRecordRead::kMissing;
  if (facts.link) return *why = "it is a link", ResultRecordRead::kRefused;
  if (facts.presence != Presence::kFile) return *why = "it is not a file that reads", ResultRecordRead::kRefused;
  if (facts.size > kResultRecordLimit) return *why = "it is too large", ResultRecordRead::kRefused;
  // Read up to the limit alone: the file may have changed since it was
  // looked at.
  ResultRecordReader reader(run);
  // A file gone since Inspect is refused, not reported as missing, because it was there when
  // looked at. When the read itself fails, that is the reason given, whatever the reader found in
  // the lines before.
  switch (ReadOwnFileLines(path, kResultRecordLimit,
                           [&](const std::string& line, bool ended) { reader.TakeLine(line, ended); })) {
    case LinesRead::kRead: break;
    case LinesRead::kTooLarge: return *why = "it is too large", ResultRecordRead::kRefused;
    case LinesRead::kMissing:
    case LinesRead::kFailed: return *why = "it cannot be read", ResultRecordRead::kRefused;
  }
  return reader.Finish(record, why) ? ResultRecordRead::kRead : ResultRecordRead::kRefused;
}

// The pointer is into `record`, so it lasts only while the record's merges are left unchanged.
const RecordedMerge* FindRecordedMerge(const ResultRecord& record, const std::string& path) {
  for (const RecordedMerge& m : record.merges)
    if (PathKey(m.path) == PathKey(path)) return &m;
  return nullptr;
}
