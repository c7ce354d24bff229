/*
 * Builds run folders as a run would leave them, for tests that need a finished or a killed run to
 * start from. Record takes the facts and the pre-run copy before a change, the public method makes
 * the change, and Finish then writes the entry and, for kDone, its done mark. The functions at the
 * end work on journals already on disk and give their folder lines the identities of the folders
 * that are there now.
 */
#include "tests/support/hand_run.h"

#include <gtest/gtest.h>

#include "fileio/clock.h"
#include "fileio/file_ops.h"
#include "fileio/file_changes.h"
#include "fileio/file_stream.h"
#include "fileio/full_path.h"
#include "fileio/own_file_writes.h"
#include "journal/journal_lines.h"
#include "journal/run_folder.h"
#include "journal/run_place.h"
#include "journal/run_store.h"
#include "tests/support/temp_dir.h"

std::string RunsFolderOf(const std::string& programDir) { return RunsDir(programDir); }

HandRun::HandRun(const std::string& programDir, std::uint32_t runNumber) {
  // The start time is fixed, so that runs of one test differ in their folder names by runNumber
  // alone.
  LocalTime started;
  started.year = 2026;
  started.month = 1;
  started.day = 2;
  started.hour = 3;
  name_ = RunFolderName(runNumber, started);
  MakeDirectory(RunsDir(programDir) + name_);
  dir_ = RunsDir(programDir) + name_ + "\\";
  open_ = journal_.Open(dir_ + kJournalName);
  EXPECT_TRUE(open_);
  // The run uses the program folder and the folder beside it (the scratch
  // installation's user folders, as its shape databases' folder), each
  // known by its identity.
  const std::string program = FullPath(programDir);
  // Separators at the end go first, then the last name: "D:\x\prog\" becomes "D:\x\prog" and then
  // "D:\x\". Without the first step the second would only give the program folder again.
  std::string parent = program.substr(0, program.find_last_not_of("/\\") + 1);
  parent = parent.substr(0, parent.find_last_of("/\\") + 1);
  EXPECT_TRUE(journal_.WriteFolders({{"program", program, IdentityOf(program)}, {"shape_databases", parent, IdentityOf(parent)}}));
}

HandRun::~HandRun() { Close(); }

void HandRun::Close() {
  // open_ lets the destructor run after an earlier Close or TearLastLine without closing the
  // journal twice.
  if (open_) {
    EXPECT_TRUE(journal_.Close());
  }
  open_ = false;
}

// Must run before the change, since it reads the file as it stands. It writes no journal line.
// When there is no file at the path, the entry's number is still used up, but no facts are filled
// in and no copy is made.
JournalEntry HandRun::Record(JournalAction action, const std::string& path, bool copy) {
  JournalEntry e;
  e.number = next_++;
  e.action = action;
  e.path = FullPath(path);
  const FileFacts facts = Inspect(path);
  if (facts.presence == Presence::kFile) {
    const std::string bytes = ReadBytes(path);
    e.before.present = true;
    e.before.size = bytes.size();
    e.before.lastWriteTime = facts.lastWrite;
    e.before.readOnly = facts.readOnly;
    e.before.hash = HashBytes(bytes);
    if (copy) {
      e.copyName = PreRunCopyName(e.number);
      WriteBytes(dir_ + e.copyName, bytes);
    }
  }
  return e;
}

void HandRun::Finish(const JournalEntry& entry, Made made) {
  EXPECT_TRUE(journal_.Write(entry));
  if (made == Made::kDone) {
    EXPECT_TRUE(journal_.MarkDone(entry.number));
  }
}

void HandRun::Write(const std::string& path, const std::string& bytes, JournalAction action, Made made) {
  JournalEntry e = Record(action, path, true);
  e.after = HashBytes(bytes);
  // Only kReplaced turns into kInstalled when there was no file; the other actions stay as the
  // caller gave them.
  if (!e.before.present && action == JournalAction::kReplaced) e.action = JournalAction::kInstalled;
  if (made != Made::kNotMade) {
    ReplacementFile out;
    // A failed assertion returns from here, so a change that could not be made gets no journal
    // entry.
    ASSERT_TRUE(out.Begin(path) && out.Write(bytes.data(), bytes.size()) && CommitReplacement(out)) << path;
  }
  Finish(e, made);
}

void HandRun::Remove(const std::string& path, Made made) {
  const JournalEntry e = Record(JournalAction::kRemoved, path, true);
  if (made != Made::kNotMade) {
    // Windows refuses to delete a read-only file, so the attribute goes first.
    ClearReadOnly(path);
    ASSERT_TRUE(RemoveFile(path).ok()) << path;
  }
  Finish(e, made);
}

void HandRun::MakeNormal(const std::string& path, Made made) {
  JournalEntry e = Record(JournalAction::kMadeNormal, path, false);
  // Only the attribute changes, so the bytes have the same hash before and after.
  e.after = e.before.hash;
  if (made != Made::kNotMade) {
    ASSERT_TRUE(ClearReadOnly(path).ok()) << path;
  }
  Finish(e, made);
}

void HandRun::CreateFolder(const std::string& path, Made made) {
  const JournalEntry e = Record(JournalAction::kFolderCreated, path, false);
  if (made != Made::kNotMade) {
    // The leading :: picks the free function; without it the name would mean this method.
    ASSERT_TRUE(::CreateFolder(path).ok()) << path;
  }
  Finish(e, made);
}

void HandRun::TearLastLine() {
  // The writer is closed first, so that the torn text lands after everything it wrote.
  Close();
  AppendFile file;
  ASSERT_TRUE(file.Open(dir_ + kJournalName));
  ASSERT_TRUE(file.Write("entry n=99 action=repl"));
  ASSERT_TRUE(file.Close());
}

std::string WithFoldersAsTheyAreNow(const std::string& journal) {
  std::string out;
  std::size_t start = 0;
  for (const JournalLine& line : SplitJournalLines(journal)) {
    std::string type;
    LogFields fields;
    // A folder line is read by position, the first field its name and the second its path.
    // Unsealed lines, other types and lines with fewer than two fields are copied from the
    // journal's own bytes, so damage that a test put there stays.
    if (line.sealed && ParseJournalBody(line.body, &type, &fields) && type == "folder" && fields.size() >= 2)
      out += JournalFolderLine({fields[0].second, fields[1].second, IdentityOf(fields[1].second)});
    else
      out += journal.substr(start, line.end - start);
    start = line.end;
  }
  return out;
}

void RecordFoldersAsTheyAreNow(const std::string& programDir) {
  for (const std::string& name : ListRunFolders(RunsDir(programDir))) {
    const std::string journal = RunsDir(programDir) + name + "\\" + kJournalName;
    WriteBytes(journal, WithFoldersAsTheyAreNow(ReadBytes(journal)));
  }
}
