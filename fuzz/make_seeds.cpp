// Writes the seed corpora of the fuzz targets, and their dictionaries, from
// the test fixtures' file builders: make_seeds <folder> gives
// <folder>/<target>/<seed> and <folder>/<target>.dict.
//
// Each seed is one situation the target's control bytes describe (see the
// comment at the top of each target) with files of a few records.
#include <cstdio>
#include <string>
#include <vector>

#include "restoretool/restore_tool.h"
#include "record/result_record.h"
#include "convert/run_log.h"
#include "fileio/full_path.h"
#include "journal/journal_lines.h"
#include "journal/run_folder.h"
#include "restore/run_restore.h"
#include "journal/run_store.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/restore_site.h"
#include "tests/support/library_fixture.h"
#include "tests/support/paths.h"
#include "tests/support/sample_installation.h"
#include "tests/support/shape_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

std::string g_out;
int g_failures = 0;

// The control bytes each target reads before its parts.
std::size_t ControlBytes(const std::string& target) {
  if (target == "wildcard_fuzz") return 0;
  if (target == "legacy_migration_fuzz") return 3;
  if (target == "runs_folder_fuzz") return 1;
  if (target == "run_journal_fuzz" || target == "restore_journal_fuzz" || target == "run_log_fuzz") return 2;
  return 4;
}

// `control` gives the first control bytes; the rest, which choose a failing
// file operation, are 0 (none).
void Seed(const std::string& target, const std::string& label, std::vector<std::uint8_t> control,
          const std::vector<std::string>& parts) {
  control.resize(ControlBytes(target), 0);
  const std::optional<std::string> input = JoinFuzzInput(control, parts);
  if (!input) {
    std::fprintf(stderr, "make_seeds: %s/%s holds the part separator\n", target.c_str(), label.c_str());
    ++g_failures;
    return;
  }
  MakeDirectory(g_out + target);
  WriteBytes(g_out + target + "/" + label, *input);
}

void Dictionary(const std::string& target, const std::vector<std::string>& words) {
  std::string text = "separator=\"\\xff\\xfe\"\n";
  int n = 0;
  for (const std::string& word : words) {
    text += "w" + std::to_string(n++) + "=\"";
    for (char c : word) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (u < 0x20 || u >= 0x7f || c == '"' || c == '\\') {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", u);
        text += hex;
      } else {
        text += c;
      }
    }
    text += "\"\n";
  }
  WriteBytes(g_out + target + ".dict", text);
}

// ---- shape databases ----

ShapeRow Row(const std::string& name, std::int32_t integer, double version) {
  ShapeRow row;
  row.name = name;
  row.integer = integer;
  row.version = version;
  return row;
}

// Shipped at version 1.1 from record 2 on.
const ShapeRows kShipped = {Row("W8X10", 1, 0), Row("W8X15", 2, 0), Row("HSS4X4", 3, 1.1), Row("C4X5", 4, 1.1)};
// The user's copy: a shipped name in other case, two records of one name the
// shipped file lacks, and a name with bytes after its NUL.
const ShapeRows kUsers = {Row("w8x10", 11, 0), Row("MINE", 12, 0), Row("MINE", 13, 0.5), Row(std::string("X\0tail", 6), 14, 0.5)};
const ShapeRows kReference = {Row("OLD1", 21, 0), Row("MINE", 22, 0), Row("OLD2", 23, 0.9)};

void ShapeMergeSeeds() {
  const std::string t = "shape_merge_fuzz";
  const std::string shipped = ShapeFile(kShipped), users = ShapeFile(kUsers), reference = ShapeFile(kReference);
  // byte 0: bits 0-1 name (0 gen_db32, 1 aiscdb32, 2 AISCDB32), 2 no staged,
  // 3 no user's copy, 4 folder, 5 reference, 6 in the program folder,
  // 7 older backups; byte 1: 0-2 compact, 3 user = staged, 4 reference =
  // user, 5 upper case on disk, 6 user read-only, 7 staged read-only;
  // bytes 2, 3 the failing call and how.
  Seed(t, "general", {0x00, 0x00}, {shipped, users, ""});
  Seed(t, "general-older-backup-readonly", {0x80, 0xe0}, {shipped, users, ""});
  Seed(t, "general-in-program-folder", {0x40, 0x00}, {shipped, users, ""});
  Seed(t, "no-staged", {0x04, 0x00}, {"", users, ""});
  Seed(t, "no-user", {0x08, 0x00}, {shipped, "", ""});
  Seed(t, "user-is-folder", {0x10, 0x00}, {shipped, "", ""});
  Seed(t, "identical", {0x00, 0x08}, {shipped, "", ""});
  Seed(t, "special", {0x21, 0x00}, {shipped, users, reference});
  Seed(t, "special-no-reference", {0x01, 0x00}, {shipped, users, ""});
  Seed(t, "special-user-is-reference", {0x21, 0x10}, {shipped, users, ""});
  Seed(t, "aisc-upper-case-name", {0x22, 0x00}, {shipped, users, reference});
  Seed(t, "aisc-user-at-version-1", {0x21, 0x00},
       {shipped, ShapeFile({Row("a", 1, 0), Row("b", 2, 0), Row("c", 3, 1.0)}), reference});
  Seed(t, "versions-in-first-records-only", {0x00, 0x00},
       {ShapeFile({Row("A", 1, 3.0), Row("B", 2, 3.0), Row("C", 3, 0)}), users, ""});
  Seed(t, "small-version-then-2", {0x00, 0x00},
       {ShapeFile({Row("A", 1, 0), Row("B", 2, 0), Row("C", 3, 0.0005), Row("D", 4, 2.0)}), users, ""});
  Seed(t, "no-shipped-records", {0x00, 0x00}, {ShapeFile({}), users, ""});
  Seed(t, "short-staged", {0x00, 0x00}, {ShapeFile(6, kShipped), users, ""});
  Seed(t, "trailing-bytes", {0x00, 0x00}, {ShapeFile(4, kShipped, "xyz"), ShapeFile(-3, {}, "tail"), ""});
  Seed(t, "upper-case-user-on-disk", {0x00, 0x20}, {shipped, users, ""});
  // bytes 2, 3: the failing call and how (fault_plan.h).
  Seed(t, "general-failing-call-20", {0x80, 0x00, 20, 0}, {shipped, users, ""});
  Seed(t, "special-failing-calls-from-30", {0x21, 0x00, 30, 1}, {shipped, users, reference});
  Seed(t, "general-sharing-violation", {0x00, 0x00, 40, 2}, {shipped, users, ""});
  // The compact form: a header byte, then a name and a value byte per record.
  Seed(t, "compact", {0x00, 0x07}, {std::string("\0\0\x08\2\x08\4\x08", 7), std::string("\0\1\0\x0f\0\5\0", 7), ""});
  Seed(t, "compact-special", {0x21, 0x07},
       {std::string("\0\0\x08\2\x08\4\x08", 7), std::string("\0\1\5\x0f\5\7\5", 7), std::string("\0\x0f\0", 3)});
  Dictionary(t, {"aiscdb32", std::string(4, '\0')});
}

// ---- libraries ----

void LibrarySeeds(const std::string& t, const std::string& shipped, const std::string& users,
                  const std::string& noRecords, const std::string& malformed) {
  // byte 0: 0 no staged, 1 no user's, 2 folder, 3 older backup, 4 user =
  // staged, 5 upper case on disk, 6-7 compact; byte 1: read-only user's,
  // staged, backup; bytes 2, 3 the failing call.
  Seed(t, "merge", {0x00, 0x00}, {shipped, users});
  Seed(t, "merge-older-backup-readonly", {0x08, 0x07}, {shipped, users});
  Seed(t, "no-staged", {0x01, 0x00}, {"", users});
  Seed(t, "no-user", {0x02, 0x00}, {shipped, ""});
  Seed(t, "user-is-folder", {0x04, 0x00}, {shipped, ""});
  Seed(t, "identical", {0x10, 0x00}, {shipped, ""});
  Seed(t, "upper-case-user-on-disk", {0x20, 0x00}, {shipped, users});
  Seed(t, "no-shipped-records", {0x00, 0x00}, {noRecords, users});
  Seed(t, "no-user-records", {0x00, 0x00}, {shipped, noRecords});
  Seed(t, "malformed-user", {0x00, 0x00}, {shipped, malformed});
  Seed(t, "merge-failing-call-25", {0x08, 0x00, 25, 0}, {shipped, users});
  Seed(t, "merge-failing-calls-from-40", {0x08, 0x00, 40, 1}, {shipped, users});
  Seed(t, "merge-disk-full", {0x00, 0x00, 45, 6}, {shipped, users});
  Seed(t, "compact", {0xc0, 0x00}, {std::string("\0\0\2\2\3\4\0", 7), std::string("\0\1\1\x0f\3\5\0\5\0", 9)});
  Dictionary(t, {std::string("\0\0\0\0", 4), std::string("\x20\0\0\0", 4)});
}

void MovingLoadSeeds() {
  const std::string shipped = MovingLoadLibraryBytes({Load("HS20", 3, 1), Load("TRUCK", 2, 2), Load("LANE", 0, 3)});
  const std::string users = MovingLoadLibraryBytes(
      {Load("hs20", 1, 4), Load("MINE", 2, 5), Load("MINE", 1, 6), Load(std::string("X\0tail", 6), 1, 7),
       Load(std::string(32, 'L'), 0, 8)});
  const std::string malformed = MovingLoadHeaderBytes(2, 32) + MovingLoadRecordBytes(Load("ONE", 2, 9));
  LibrarySeeds("moving_load_merge_fuzz", shipped, users, MovingLoadLibraryBytes({}), malformed);
}

void SpectraSeeds() {
  const std::string shipped = SpectraLibraryBytes({Spec("IBC", 4, 1), Spec("EURO", 2, 2), Spec("NONE", 0, 3)});
  const std::string users = SpectraLibraryBytes(
      {Spec("ibc", 1, 4), Spec("MINE", 2, 5), Spec("MINE", 3, 6), Spec(std::string("X\0tail", 6), 1, 7),
       Spec(std::string(80, 'L'), 0, 8)});
  const std::string malformed = SpectraLibraryBytes({Spec("ONE", 2, 9)}) + Int32Bytes(1);
  LibrarySeeds("response_spectra_merge_fuzz", shipped, users, SpectraLibraryBytes({}), malformed);
}

// ---- legacy migration ----

void MigrationSeeds() {
  const std::string t = "legacy_migration_fuzz";
  const std::string target = ShapeFile(kShipped), legacy = ShapeFile(kUsers), own = ShapeFile(kReference);
  // byte 0: bit 0 through InstallDatabases, 1 no part 0, 2 no legacy,
  // 3 older backup, 4-6 compact, 7 the user had aiscdb32.fil; bytes 1, 2 the
  // failing call.
  Seed(t, "direct", {0x00}, {target, legacy, ""});
  Seed(t, "direct-older-backup", {0x08}, {target, legacy, ""});
  Seed(t, "direct-no-legacy", {0x04}, {target, "", ""});
  Seed(t, "direct-no-target", {0x02}, {"", legacy, ""});
  Seed(t, "direct-no-legacy-records", {0x00}, {target, ShapeFile({}), ""});
  Seed(t, "direct-short-legacy", {0x00}, {target, ShapeFile(9, kUsers), ""});
  Seed(t, "direct-failing-call-25", {0x00, 25, 0}, {target, legacy, ""});
  Seed(t, "direct-failing-calls-from-30", {0x08, 30, 1}, {target, legacy, ""});
  Seed(t, "first-installation", {0x01}, {target, legacy, ""});
  Seed(t, "had-aiscdb32", {0x81}, {target, legacy, own});
  Seed(t, "nothing-staged", {0x03}, {"", legacy, ""});
  Seed(t, "compact", {0x31}, {std::string("\0\0\x08\2\x08", 5), std::string("\0\1\0\x0f\0\x0f\1", 7), ""});
  Dictionary(t, {std::string(4, '\0')});
}

// ---- settings ----

void SettingsSeeds() {
  const std::string t = "settings_fuzz";
  // byte 0: region (byte % 12 - 2); byte 1: bit 0 reset, bits 1-3 program
  // folder, bit 4 through the file, 5 no file, 6 read-only file; bytes 2, 3
  // the failing call.
  const std::string full =
      "[Other]\r\nSHAPE=X\r\n[KELM-2D]\r\nRESPATH=\r\nSHAPE=C:\\Data\r\nSECTIONPATH=  \r\nWOODPATH=\t\r\n"
      "SAVEPATH=C:\\Save\r\nMLPATH=D:\r\nSCRATCH=\r\nSPECTRA=C:\\a=b\r\nAUTOSAVEPATH=\r\nSTAADPATH=\r\n"
      "DXFPATH=\r\nBIMPATH=\r\nRF_JSTPATH=\r\ndesignlistpath=\r\nLCPATH=E:\\lc\\\r\nDefaultRegion=CANADA\r\n"
      "[kelm]\r\nSHAPE=\r\n";
  Seed(t, "full", {2, 0x00}, {full});
  Seed(t, "full-reset-region-3", {5, 0x01}, {full});
  Seed(t, "full-through-file", {2, 0x10}, {full});
  Seed(t, "long-program-folder", {2, 0x08}, {full});
  Seed(t, "program-folder-too-long", {2, 0x0c}, {full});
  Seed(t, "no-default-region-last-section", {2, 0x00}, {"[KELM]\r\nSHAPE=C:\\x\r\n"});
  Seed(t, "no-default-region-then-section", {2, 0x10}, {"[KELM]\r\nSHAPE=\r\n[Next]\r\nA=1"});
  Seed(t, "no-line-break-at-end", {3, 0x00}, {"[KELM]\r\nLCPATH=   "});
  Seed(t, "no-section", {2, 0x10}, {"SHAPE=\r\nDefaultRegion=\r\n"});
  Seed(t, "empty-file", {2, 0x10}, {""});
  Seed(t, "no-file", {2, 0x30}, {""});
  Seed(t, "read-only-file", {2, 0x50}, {full});
  Seed(t, "failing-call-5", {2, 0x10, 5, 0}, {full});
  Seed(t, "failing-calls-from-8", {2, 0x10, 8, 1}, {full});
  Seed(t, "region-outside-table", {0, 0x01}, {full});
  Seed(t, "empty-lines-and-lone-cr", {2, 0x00}, {"[KELM]\n\r\n\nSHAPE=\r\r\nMLPATH=a=\nDefaultRegion\r\n"});
  Seed(t, "region-without-equals-reset", {7, 0x81}, {"[KELM]\r\nDefaultRegion  \r\n"});
  Dictionary(t, {"[KELM", "\r\n", "=", "SHAPE", "SECTI", "WOODP", "SAVEP", "MLPAT", "SCRAT", "SPECT", "AUxxSAV",
                 "STAAD", "DXFPA", "BIMPA", "RF_JST", "DESIGNLISTPATH", "LCPATH", "DefaultRegion", "RxxPA", "\t",
                 "  ", "\\", ":"});
}

// ---- wildcard ----

void WildcardSeeds() {
  const std::string t = "wildcard_fuzz";
  Seed(t, "extension", {}, {"*.fil", "gen_db32.FIL"});
  Seed(t, "region-defaults", {}, {"*_2d*.def", "us_2d_steel.def"});
  Seed(t, "question-marks", {}, {"a?c", "ABC"});
  Seed(t, "dot-star-without-dot", {}, {"*.*", "noext"});
  Seed(t, "no-match", {}, {"*x*y", "yx"});
}


// ---- the files the programs read back ----

// The `key=value` values of a journal's lines for `key`, each once.
std::vector<std::string> FieldValues(const std::string& journal, const std::string& key) {
  std::vector<std::string> values;
  for (std::size_t at = journal.find(" " + key + "="); at != std::string::npos;
       at = journal.find(" " + key + "=", at + 1)) {
    const std::size_t start = at + key.size() + 2;
    const std::string value = journal.substr(start, journal.find_first_of(" \r\n", start) - start);
    bool seen = false;
    for (const std::string& v : values) seen = seen || v == value;
    if (!seen && !value.empty()) values.push_back(value);
  }
  return values;
}

// The first `count` lines of a template.
std::string FirstLines(const std::string& templ, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < count && end != std::string::npos; ++i) {
    end = templ.find('\n', end);
    if (end != std::string::npos) ++end;
  }
  return end == std::string::npos ? templ : templ.substr(0, end);
}

// Run 1's journal and the restore journals of its restores, from the
// fixed installation the targets lay; and the journal, log and run
// folders of two runs over the sample installation and the restore of the
// second.
struct ReadBackFiles {
  std::string journal;          // run 1's, as a template
  std::string rawJournal;       // run 1's bytes as written
  std::string restoreWhole;     // its whole restore's journal, as a template
  std::string restoreStopped;   // the same, stopped after five entries
  std::string sampleJournal;    // the sample run's journal, as a template of its program folder
  std::string sampleLog;        // kelmdbconv.log after the runs and the restore
  std::string sampleRunLog;     // the first run folder's copy of its block
  std::string sampleRecord;     // the first run folder's record
  std::uint32_t sampleRun = 0;  // that run's number
  std::string marker;
  std::vector<std::string> runFolders;
};

ReadBackFiles MakeReadBackFiles() {
  ReadBackFiles f;
  const RestoreInstallation& site = LayRestoreInstallation();
  f.rawJournal = site.journal;
  f.journal = JournalTemplate(site.journal, site.rootText);
  if (RestoreRun(site.runDir).result != RestoreResult::kDone) {
    std::fprintf(stderr, "make_seeds: the fixed installation's run is not restored\n");
    ++g_failures;
  }
  f.restoreWhole = JournalTemplate(ReadBytes(site.runDir + kRestoreJournalName), site.rootText);
  f.restoreStopped = FirstLines(f.restoreWhole, 6);

  SampleInstallation sample(SampleScenario::kFirstInstall);
  const std::string& p = sample.programDir();
  sample.Run();
  sample.Run();
  RunRestoreTool({"kelmdbrestore", "restore"}, p, [](const std::string&) {});
  const std::string runs = RunsDir(p);
  f.runFolders = ListRunFolders(runs);
  if (!f.runFolders.empty()) {
    const std::string oldest = runs + f.runFolders.back() + "\\";
    RunFolderId id;
    ParseRunFolderName(f.runFolders.back(), &id);
    f.sampleRun = id.runNumber;
    f.sampleRunLog = ReadBytes(oldest + kRunLogCopyName);
    f.sampleRecord = ReadBytes(oldest + kResultRecordName);
    f.sampleJournal = JournalTemplate(ReadBytes(oldest + kJournalName), FullPath(p));
  }
  f.sampleLog = ReadBytes(p + kRunLogName);
  LocalTime started;
  started.year = 2026, started.month = 12, started.day = 17, started.hour = 9, started.minute = 14;
  WriteRunningMarker(runs, {41, started});
  f.marker = ReadBytes(runs + kRunningName);
  if (f.journal.empty() || f.restoreWhole.empty() || f.sampleJournal.empty() || f.sampleLog.empty() ||
      f.sampleRunLog.empty() || f.sampleRecord.empty()) {
    std::fprintf(stderr, "make_seeds: a run left no journal or log to seed with\n");
    ++g_failures;
  }
  return f;
}

void RunJournalSeeds(const ReadBackFiles& f) {
  const std::string t = "run_journal_fuzz";
  // byte 0: 0 raw, 1 torn, 2 restore journal, 3 no journal, 4 twice, 5 dry
  // run only; byte 1 the damaged line.
  Seed(t, "run", {0x00, 0}, {f.journal, ""});
  Seed(t, "run-restored-twice", {0x10, 0}, {f.journal, ""});
  Seed(t, "run-dry-run-only", {0x20, 0}, {f.journal, ""});
  Seed(t, "run-torn-last-line", {0x02, 0}, {f.journal, ""});
  Seed(t, "run-damaged-line-4", {0x00, 4}, {f.journal, ""});
  Seed(t, "run-damaged-last-line", {0x00, 23}, {f.journal, ""});
  Seed(t, "run-restore-stopped", {0x04, 0}, {f.journal, f.restoreStopped});
  Seed(t, "run-restore-ended", {0x04, 0}, {f.journal, f.restoreWhole});
  Seed(t, "first-five-lines", {0x00, 0}, {FirstLines(f.journal, 5), ""});
  Seed(t, "no-journal", {0x08, 0}, {"", ""});
  Seed(t, "raw-bytes", {0x01, 0}, {f.rawJournal, ""});
  Seed(t, "sample-run", {0x00, 0}, {f.sampleJournal, ""});
  std::vector<std::string> words = {
      "entry",          "done",           " n=",           " action=",      "replaced",        "merged",
      "installed",      "removed",        "made_normal",   "settings_rewritten", "backup_written", "folder_created",
      " path=",         " before=present", " before=absent", " size=",      " time=",          " readonly=yes",
      " readonly=no",   " hash=",         " copy=",        " copy=\"\"",    " after=",         kRootMark,
      "data/",          "/../",           "\n",            "000001",        " crc=",           "\r\n",
      " attributes=",   "readonly,hidden,system,archive", "none", " mode=",    "0640"};
  for (const std::string& hash : FieldValues(f.rawJournal, "hash")) words.push_back(hash);
  for (const std::string& hash : FieldValues(f.rawJournal, "after")) words.push_back(hash);
  Dictionary(t, words);
}

void RestoreJournalSeeds(const ReadBackFiles& f) {
  const std::string t = "restore_journal_fuzz";
  // byte 0: 0 raw, 1 torn, 2 the files restored first, 3 twice; byte 1 the
  // damaged line.
  Seed(t, "ended", {0x04, 0}, {f.restoreWhole});
  Seed(t, "ended-files-not-restored", {0x00, 0}, {f.restoreWhole});
  Seed(t, "stopped", {0x00, 0}, {f.restoreStopped});
  Seed(t, "stopped-files-restored", {0x0c, 0}, {f.restoreStopped});
  Seed(t, "stopped-torn", {0x02, 0}, {f.restoreStopped});
  Seed(t, "stopped-damaged-line-2", {0x00, 2}, {f.restoreStopped});
  Seed(t, "begun-twice", {0x00, 0}, {f.restoreStopped + f.restoreStopped});
  Seed(t, "begin-only", {0x00, 0}, {FirstLines(f.restoreWhole, 1)});
  Seed(t, "partial-end", {0x00, 0},
       {FirstLines(f.restoreWhole, 3) + "entry n=11 result=left reason=copy_changed\nend result=partial\n"});
  Seed(t, "empty", {0x00, 0}, {""});
  Dictionary(t, {"begin", "entries=", "entry", " n=", " result=restored", " result=left", " reason=changed_since",
                 " reason=copy_missing", " reason=copy_changed", "end", " result=done", " result=partial", "\n",
                 " crc=", "\r\n", "13", "18446744073709551615"});
}

void RunLogSeeds(const ReadBackFiles& f) {
  const std::string t = "run_log_fuzz";
  // byte 0: 0 no log, 1 old log, 2 run folder (number byte 1), 3 its copy
  // of its block, 4 marker, 5 lock file, 6 its record.
  const std::string log = f.sampleLog;
  const std::size_t second = log.find(" start ", log.find("\r\n") + 2);
  const std::size_t cut = second == std::string::npos ? 0 : log.rfind("\r\n", second) + 2;
  const auto run = static_cast<std::uint8_t>(f.sampleRun);
  Seed(t, "log", {0x00, 0}, {log, "", "", "", ""});
  Seed(t, "log-and-old-log", {0x02, 0}, {log.substr(cut), log.substr(0, cut), "", "", ""});
  Seed(t, "log-run-folder", {0x0c, run}, {log, "", f.sampleRunLog, "", ""});
  Seed(t, "log-run-folder-record", {0x4c, run}, {log, "", f.sampleRunLog, "", f.sampleRecord});
  Seed(t, "record-cut-short", {0x4c, run},
       {log, "", f.sampleRunLog, "", f.sampleRecord.substr(0, f.sampleRecord.size() / 2)});
  Seed(t, "log-misses-the-run", {0x0c, static_cast<std::uint8_t>(run + 7)}, {log, "", f.sampleRunLog, "", ""});
  Seed(t, "killed-run", {0x1c, 41}, {log, "", f.sampleRunLog.substr(0, f.sampleRunLog.find("\r\n") + 2), f.marker, ""});
  Seed(t, "marker-and-lock", {0x30, 0}, {log, "", "", f.marker, ""});
  Seed(t, "unfinished-last-line", {0x00, 0}, {log.substr(0, log.size() - 9), "", "", "", ""});
  Seed(t, "no-log", {0x01, 0}, {"", "", "", "", ""});
  Dictionary(t, {"start", "end", " result=done", " result=incomplete", " result=stopped", " waiting=", " failed=",
                 " run=", " program=kelmdbrestore", "interrupted", "stopped reason=locked", "stopped reason=unreadable",
                 "\r\n", "2026-12-17 09:14:02 ", " args=", " version=1.0", "journal reason=no_journal",
                 "sequence=", " started=", "\"", "\\\\", "4294967295", "record version=1", " fate=",
                 "merged", "carried name=", "superseded name=", "differing name=", "dropped name=", " lines=",
                 " check=", " differing="});
}

void RunsFolderSeeds(const ReadBackFiles& f) {
  const std::string t = "runs_folder_fuzz";
  // byte 0: 0 marker, 1 files in each run folder, 2 a folder in each.
  std::string sample;
  for (const std::string& name : f.runFolders) sample += name + "\n";
  Seed(t, "sample-runs", {0x03}, {sample, f.marker});
  Seed(t, "seven-runs", {0x02},
       {"000001-20261217-091402\n000002-20261217-091403\n000003-20261217-091404\n000004-20261101-000000\n"
        "000005-20251231-235959\n000006-20261217-091402\n000007-20200229-120000\n",
        ""});
  Seed(t, "numbers-of-every-length", {0x02},
       {"000009-20261217-091402\n1234567-20261217-091402\n0000010-20261217-091402\n12345-20261217-091402\n"
        "999999-20261217-091402\n1000000-20261217-091402\n",
        ""});
  Seed(t, "times-out-of-range", {0x00},
       {"000003-20261301-091402\n000004-20261200-091402\n000005-20261217-246000\n000006-20261217-091460\n"
        "000007-2026121-0914020\n000008-20261217-091402x\n",
        ""});
  Seed(t, "files-and-junk", {0x04},
       {"f:000002-20261217-091402\nf:~kelmtmp.1a2b\nreadme\n000001-20261217-091402\nf:000003-20261217-091402\n"
        "-20261217-091402\n000004-20261217-091402\n",
        ""});
  Seed(t, "same-number-twice", {0x02},
       {"000005-20261217-091402\n000005-20261217-091403\n000004-20261217-091402\n000003-20261217-091402\n"
        "000002-20261217-091402\n000001-20261217-091402\n",
        ""});
  Seed(t, "highest-number", {0x00}, {"4294967294-20261217-091402\n000001-20261217-091402\n", ""});
  Seed(t, "next-folder-taken-by-a-file", {0x00},
       {"000001-20261217-091402\nf:000002-20261217-091402\nf:000003-20261217-091402\n", ""});
  Seed(t, "the-last-number", {0x00}, {"2147483647-20261217-091402\n000001-20261217-091402\n", ""});
  Dictionary(t, {"000001-", "-20261217-091402", "-20261217-091402\n", "4294967294", "4294967295", "2147483647",
                 "2147483648", "f:", "~kelmtmp.",
                 "\n", "9999999999", "-20261217-091403", "0000000"});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <folder>\n");
    return 2;
  }
  g_out = std::string(argv[1]) + "/";
  MakeDirectory(g_out);
  ShapeMergeSeeds();
  MovingLoadSeeds();
  SpectraSeeds();
  MigrationSeeds();
  SettingsSeeds();
  WildcardSeeds();
  const ReadBackFiles readBack = MakeReadBackFiles();
  RunJournalSeeds(readBack);
  RestoreJournalSeeds(readBack);
  RunLogSeeds(readBack);
  RunsFolderSeeds(readBack);
  return g_failures == 0 ? 0 : 1;
}
