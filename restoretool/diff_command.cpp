// kelmdbrestore diff RUN PATH [NAME...]: what a run did to each record of a
// record file, read from the run's pre-run copy and from the file as the run
// left it. It changes nothing.
#include "restoretool/diff_command.h"

#include <initializer_list>
#include <utility>

#include "fileio/content_hash.h"
#include "fileio/file_stream.h"
#include "fileio/full_path.h"
#include "fileio/log_value.h"
#include "fileio/path_rules.h"
#include "formats/record_bytes.h"
#include "record/log_line.h"
#include "record/words.h"
#include "restore/pre_run_copies.h"
#include "restoretool/file_as_left.h"
#include "restoretool/history_commands.h"
#include "restoretool/json_text.h"
#include "restoretool/record_diff.h"
#include "restoretool/run_history.h"
#include "restoretool/runs_folder_trust.h"

namespace {

// One side of the diff: where its bytes came from and its records.
struct Side {
  // Stays as it is when the side's bytes cannot be had; each branch that finds them, or finds
  // there was no file, sets another word.
  const char* source = kAfterNotKept;
  RecordsRead read;
  std::string note;  // what could not be had, or what is wrong with it
};

// The run's record of its merge into `path`, or null.
const RecordedMerge* MergeOf(const KeptRun& run, const std::string& path) {
  // Null also when the run's result record was not read, so callers must allow for a run with no
  // merge to show.
  return run.recordRead == ResultRecordRead::kRead ? FindRecordedMerge(run.record, path) : nullptr;
}

// The inner lists are turned into JSON text first and go in through Raw, as they are JSON already.
std::string RecordsJson(const std::vector<RecordDiff>& diffs) {
  std::vector<std::string> records;
  for (const RecordDiff& d : diffs) {
    std::vector<std::string> changes, fields;
    for (const FieldChange& c : d.changes)
      changes.push_back(JsonObject().Text(kKeyField, c.field).Text(kKeyBefore, c.before).Text(kKeyAfter, c.after).text());
    for (const RecordField& f : d.fields)
      fields.push_back(JsonObject().Text(kKeyField, f.name).Text(kKeyValue, f.value).text());
    records.push_back(JsonObject()
                          .Text(kKeyWhat, d.what)
                          .Text(kKeyName, d.name)
                          .Raw(kKeyChanges, JsonArray(changes))
                          .Raw("fields", JsonArray(fields))
                          .text());
  }
  return JsonArray(records);
}

// The count covers the records that were read, so with `whole` false it may fall short of what the
// file once held; `check` goes with it to say why.
std::string SideJson(const Side& side) {
  return JsonObject()
      .Text(kKeySource, side.source)
      .Number("records", static_cast<std::int64_t>(side.read.records.size()))
      .Flag("whole", side.read.whole)
      .Text(kKeyCheck, side.read.check)
      .text();
}

// A record's field as a line under its record's: "  field=value[3] before=1.5 after=1.75".
std::string FieldLine(std::initializer_list<std::pair<const char*, std::string>> pairs) {
  // One space here and one before each pair give the two-space indent, with single spaces between
  // the pairs.
  std::string line = " ";
  for (const auto& [key, value] : pairs) line += std::string(" ") + key + "=" + LogValue(value);
  return line;
}

// The shared ending for a run that is not there, was made elsewhere or did not change the path.
// The JSON form has a null run, so the note alone tells these apart.
int Nothing(const ToolArguments& a, const ToolOutput& out, const std::string& note) {
  if (a.flags.count("--json"))
    out(JsonObject().Number("schema", kToolJsonSchema).Text("command", "diff").Null(kKeyRun).Text(kKeyNote, note).text());
  else
    out(note);
  return kToolNothing;
}

}  // namespace

int DiffCommand(const ToolArguments& a, const ToolOutput& out) {
  if (a.operands.size() < 2) {
    out("kelmdbrestore: diff needs a run and a path");
    return kToolBadUsage;
  }
  const std::string path = FullPath(a.operands[1]);
  RecordFileFormat format;
  // Settled from the path alone, before the lock is asked for and the history is read.
  if (!RecordFileFormatOf(path, &format)) {
    out("kelmdbrestore: diff reads shape databases and the two libraries (.fil files), not " + path);
    return kToolBadUsage;
  }
  // Declared outside the test so that it lives until the command returns, over every read below.
  RunLock lock;
  if (AnotherProgramAtWork(a, "diff", &lock, out)) return kToolAtWork;
  const RunHistory history = ReadRunHistory(a.programDir);
  const KeptRun* run = FindKeptRun(history, a.operands[0]);
  if (!run) return Nothing(a, out, "nothing to diff: there is no run " + a.operands[0]);
  const std::string runText = "run " + std::to_string(run->folder.runNumber);
  if (run->place.elsewhere()) return Nothing(a, out, "nothing to diff: " + runText + " was made in " + run->place.madeIn);
  if (!RunFolderTrusted(a, history.runsDir, run->folder.name, false, out)) return kToolFailed;
  const std::vector<JournalEntry> entries = ReadKeptRunEntries(*run);
  const JournalEntry* last = nullptr;
  // A run may have several entries on one path. The last one wins, since its `after` is the state
  // the run left behind. Paths are compared by key, not by spelling.
  for (const JournalEntry& e : entries)
    if (PathKey(e.path) == PathKey(path)) last = &e;
  if (!last) return Nothing(a, out, "nothing to diff: " + runText + " did not change " + path);

  Side before, after;
  PreRunState was;
  std::string copyName, bytes;
  if (FindPreRunCopy(entries, path, &was, &copyName)) {
    // The copy is believed only when its bytes still have the hash the journal gives. Otherwise
    // the side keeps its first source word, and its note stops the comparison.
    if (ReadHeld(run->dir + copyName, was.hash, &bytes)) {
      before.source = kBeforePreRunCopy;
      before.read = ReadRecordBytes(format, bytes);
    } else {
      before.note = "the copy " + runText + " keeps of " + path + " no longer holds the bytes it was made of";
    }
  } else {
    bool present = false;
    for (const JournalEntry& e : entries)
      if (PathKey(e.path) == PathKey(path)) present = present || e.before.present;
    // Only a path with no file before the run can take its earlier records from a migrated
    // database. No hash is checked on that database, which is why the note says the records are as
    // that file is now. If it cannot be read, the side counts as having had no file.
    const RecordedMerge* migrated = MergeOf(*run, path);
    if (present) {
      before.note = runText + " keeps no copy of " + path + " as it was before it";
    } else if (migrated && ReadWholeFile(migrated->from, &bytes) == WholeFileRead::kRead) {
      // The run made the file from a database of the user's it migrated,
      // which it only read: its records are read as that file is now.
      before.source = kBeforeMigratedFrom;
      before.read = ReadRecordBytes(format, bytes);
      before.note = "there was no " + path + " before " + runText + ": its records before are those of " +
                    migrated->from + ", which the run migrated into it, as that file is now";
    } else {
      before.source = kBeforeNone;
      // No file means no records, and nothing malformed: without this flag set, the loop that adds
      // notes on malformed files could name a file that never was.
      before.read.whole = true;
    }
  }
  std::uint32_t copyRun = 0;
  // The last entry has no hash after it, so the run left no file at the path. The side is empty
  // but whole, and the records can still be compared.
  if (!last->after) {
    after.source = kBeforeNone;
    after.read.whole = true;
  } else if (FindAfter(history, run->folder.runNumber, path, *last->after, &bytes, &after.source, &copyRun)) {
    after.read = ReadRecordBytes(format, bytes);
    // 0 means the file itself still holds what the run left, which needs no note. Otherwise the
    // bytes come from a newer run's copy, and the reader is told that the file has moved on since.
    if (copyRun != 0)
      after.note = path + " has changed since " + runText + "; as the run left it, it is read from the pre-run copy of run " +
                   std::to_string(copyRun);
  } else {
    after.note = path + " has changed since " + runText + " and no kept copy holds it as the run left it";
  }
  // A note does not by itself prevent the comparison. On the before side, the one about a migrated
  // database is allowed. On the after side, two notes begin alike: the one going on with "and"
  // means no bytes were found, the one going on with ";" means a newer run's copy supplied them.
  // The test hangs on that wording, so change the notes and this line together.
  const bool shown = (before.note.empty() || before.source == kBeforeMigratedFrom) &&
                     after.note.rfind(path + " has changed since " + runText + " and", 0) != 0;
  std::vector<RecordDiff> diffs;
  if (shown) {
    const RecordedMerge* merge = MergeOf(*run, path);
    // At least two operands were made sure of at the start, so this range is valid; with just a
    // run and a path it is empty.
    const std::vector<std::string> names(a.operands.begin() + 2, a.operands.end());
    diffs = DiffRecords(format, before.read.records, after.read.records, merge, names);
  }
  std::string note = before.note;
  if (!after.note.empty()) note += (note.empty() ? "" : "; ") + after.note;
  if (shown) {
    // Asked only when both sides were had, since a side that was never read has no malformed file
    // to speak of.
    for (const Side* side : {&before, &after})
      if (!side->read.whole)
        note += std::string(note.empty() ? "" : "; ") + "the file " + (side == &before ? "before" : "after") +
                " the run is malformed (" + side->read.check + "): only its whole records are compared";
  }
  // The note cannot be empty here: each way of not being shown has left one on its side.
  if (!shown) note += ": the records cannot be compared";

  // Printed also when the records could not be compared, with an empty `records` list; the note
  // and the exit code tell that from a run that changed no record.
  if (a.flags.count("--json")) {
    out(JsonObject()
            .Number("schema", kToolJsonSchema)
            .Text("command", "diff")
            .Number(kKeyRun, run->folder.runNumber)
            .Text(kKeyPath, path)
            .Text(kKeyFormat, format.word())
            .Raw(kKeyBefore, SideJson(before))
            .Raw(kKeyAfter, SideJson(after))
            .Text(kKeyNote, note)
            .Raw("records", RecordsJson(diffs))
            .text());
    return shown ? kToolDone : kToolPartial;
  }
  RunLogLine head(LocalTime{}, "diff");
  head.Field(kKeyRun, static_cast<std::int64_t>(run->folder.runNumber)).Field(kKeyPath, path).Field(kKeyFormat, format.word());
  head.Field(kKeyBefore, before.source).Field(kKeyAfter, after.source);
  head.Field(kKeyRecordsBefore, static_cast<std::int64_t>(before.read.records.size()));
  head.Field(kKeyRecordsAfter, static_cast<std::int64_t>(after.read.records.size()));
  if (!note.empty()) head.Field(kKeyNote, note);
  out(head.body());
  // Empty when nothing could be compared, so the head line then stands alone with its note.
  for (const RecordDiff& d : diffs) {
    out(RunLogLine(LocalTime{}, d.what).Field(kKeyName, d.name).body());
    for (const FieldChange& c : d.changes)
      out(FieldLine({{kKeyField, c.field}, {kKeyBefore, c.before}, {kKeyAfter, c.after}}));
    for (const RecordField& f : d.fields) out(FieldLine({{kKeyField, f.name}, {kKeyValue, f.value}}));
  }
  return shown ? kToolDone : kToolPartial;
}
