/*
 * Reads a damaged record file in one go, keeps the records that the reader got through, and writes
 * them under a fresh header to another file. The checks run from cheap to costly: arguments, the
 * format told by the path, a run at work, then the read itself. The source is never opened for
 * writing, and the closing message leaves it to the person to swap the files.
 */
#include "restoretool/salvage_command.h"

#include "fileio/file_ops.h"
#include "fileio/file_stream.h"
#include "fileio/full_path.h"
#include "fileio/little_endian.h"
#include "fileio/new_file.h"
#include "formats/record_bytes.h"
#include "record/log_line.h"
#include "record/words.h"
#include "restoretool/history_commands.h"

namespace {

// "<name>.salvaged<ext>" beside `path`.
std::string SalvagedName(const std::string& path) {
  // The dot must lie in the last part of the path and not open it: `d\a.fil` gives
  // `d\a.salvaged.fil`, while `d.x\a` and `d\.fil` just get `.salvaged` at the end.
  const std::size_t slash = path.find_last_of("\\/");
  const std::size_t dot = path.rfind('.');
  const bool ext = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return ext ? path.substr(0, dot) + ".salvaged" + path.substr(dot) : path + ".salvaged";
}

}  // namespace

std::string SalvagedBytes(const RecordFileFormat& format, const RecordsRead& read) {
  // The count is of the records kept, not the damaged file's own, so header and contents agree.
  // Three records give a 3 at offset 0; a library with its name width in the header has that at
  // offset 4, and its records start at 8 instead of 4.
  std::string bytes(4, '\0');
  PutInt32(&bytes[0], static_cast<std::int32_t>(read.records.size()));
  if (format.library && format.library->nameSizeInHeader) {
    bytes.resize(8);
    PutInt32(&bytes[4], static_cast<std::int32_t>(format.library->nameSize));
  }
  for (const std::string& record : read.records) bytes += record;
  return bytes;
}

int SalvageCommand(const ToolArguments& a, const ToolOutput& out) {
  if (a.operands.size() != 1) {
    out("kelmdbrestore: salvage needs a path");
    return kToolBadUsage;
  }
  const std::string path = FullPath(a.operands[0]);
  RecordFileFormat format;
  if (!RecordFileFormatOf(path, &format)) {
    out("kelmdbrestore: salvage reads shape databases and the two libraries (.fil files), not " + path);
    return kToolBadUsage;
  }
  const auto given = a.values.find("--to");
  const std::string to = given != a.values.end() ? FullPath(given->second) : SalvagedName(path);
  // Declared at function level, so that whatever the check takes in it is held until the read and
  // the write are over.
  RunLock lock;
  if (AnotherProgramAtWork(a, "salvage", &lock, out)) return kToolAtWork;
  std::string bytes;
  FileError error;
  switch (ReadWholeFile(path, &bytes, &error)) {
    case WholeFileRead::kRead: break;
    case WholeFileRead::kMissing: out("nothing to salvage: there is no " + path); return kToolNothing;
    case WholeFileRead::kFailed: out("not written: " + path + " cannot be read (" + ErrorText(error) + ")"); return kToolFailed;
  }
  const RecordsRead read = ReadRecordBytes(format, bytes);
  if (read.whole) {
    out("nothing to salvage: " + path + " reads whole (" + std::to_string(read.records.size()) + " records)");
    return kToolNothing;
  }
  RunLogLine line(LocalTime{}, kEventSalvaged);
  line.Field(kKeyPath, path).Field(kKeyFormat, format.word());
  line.Field(kKeyRecordsRead, static_cast<std::int64_t>(read.records.size()));
  line.Field(kKeyStoppedAt, static_cast<std::int64_t>(read.stoppedAt)).Field(kKeyCheck, read.check);
  // The report goes out even here, with an empty `to`, so that the person still learns where
  // reading stopped and on which check.
  if (read.records.empty()) {
    out(line.Field(kKeyTo, "").body());
    out("nothing written: no record of " + path + " reads whole. Move it away (keep it) and run the update: "
        "the shipped file then takes its place.");
    return kToolNothing;
  }
  // Whether `to` is taken is learned from the write's own error, not from an earlier test that
  // could be out of date by then.
  if (!WriteNewFile(to, SalvagedBytes(format, read), &error)) {
    out(error.is(ErrorKind::kExists)
            ? "not written: " + to + " is there already and is not overwritten; give another file with --to"
            : "not written: " + to + " (" + ErrorText(error) + ")");
    return kToolFailed;
  }
  out(line.Field(kKeyTo, to).body());
  out("next: move " + path + " away (keep it), put " + to + " in its place under its name, then run the update "
      "again: the merge takes the salvaged records as your own.");
  return kToolDone;
}
