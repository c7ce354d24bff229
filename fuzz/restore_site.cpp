/*
 * Makes one installation per process, keeps its files and folders in memory, and lays them on disk
 * again at each call. A journal goes to a template and back by plain text replacement and fresh
 * sealing. ExpandJournal has to follow LayRestoreInstallation, because a sealed journal is given
 * the folders as they are laid at that moment. ExpectNoBytesLost compares snapshots from before
 * and after a restore, with the run's contents noted at the making.
 */
#include "fuzz/restore_site.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

#include "fileio/full_path.h"
#include "journal/journal_lines.h"
#include "journal/run_store.h"
#include "tests/support/hand_run.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"
#include "tests/support/restore_fixture.h"

namespace fs = std::filesystem;

namespace {

struct LaidEntry {
  std::string relative;  // below the installation, generic
  bool folder = false;
  std::string bytes;
  bool readOnly = false;
  fs::file_time_type time;
};

// The search goes on behind the inserted text, so a `to` that holds `from` still ends: "a" to "aa"
// makes "aba" into "aabaa". An empty `from` would match everywhere and never end.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

RestoreInstallation MakeOnce(std::vector<LaidEntry>* laid) {
  RestoreInstallation site;
  ClearScratchFolder("inst");
  site.root = ScratchRoot() + "inst/";
  RestoreSite restoreSite(site.root);
  LayEveryKindOfChange(restoreSite);
  // Times of their own, the same in every process (the fixture's are from
  // the process's start), so that the seeds' journals name them.
  int n = 0;
  // The first file gets 1700000100 seconds, the next 1700000200, counted from the file clock's own
  // epoch. This has to precede the run, which records the times.
  for (const auto& [path, bytes] : FolderSnapshot(restoreSite.data()))
    fs::last_write_time(restoreSite.data(path), fs::file_time_type(std::chrono::seconds(1700000000 + 100 * ++n)));
  for (const auto& [path, bytes] : FolderSnapshot(restoreSite.data())) site.userBytes.insert(bytes);
  RunEveryKindOfChange(restoreSite, 1);
  // Contents that a user's file already had stay out of runBytes, so their loss still counts even
  // if the run wrote them too.
  for (const auto& [path, bytes] : FolderSnapshot(restoreSite.data()))
    if (!site.userBytes.count(bytes)) site.runBytes.insert(bytes);
  site.prog = restoreSite.prog();
  const std::string runs = RunsDir(site.prog);
  const std::vector<std::string> folders = ListRunFolders(runs);
  FUZZ_CHECK(folders.size() == 1, "the hand run made no run folder");
  site.runDir = runs + folders[0] + "\\";
  site.runKey = FoldKey("inst/prog/" + std::string(kRunFoldersName) + "/" + folders[0] + "/");
  site.journal = ReadBytes(site.runDir + kJournalName);
  site.rootText = FullPath(site.root);
  FUZZ_CHECK(site.journal.find(site.rootText) != std::string::npos,
             "the journal does not write the installation's folder as " + site.rootText);
  // The mark is swapped for this path as it stands, with no quoting, so a path that would need it
  // stops the process here.
  FUZZ_CHECK(site.rootText.find_first_of(" \"=\\") == std::string::npos,
             "the scratch folder needs quoting in a journal: " + site.rootText);

  const fs::path root(site.root);
  // Walked after the run, so the run folder and its journal are laid again with the user's files.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    LaidEntry e;
    e.relative = it->path().lexically_relative(root).generic_string();
    e.folder = it->is_directory();
    if (!e.folder) {
      e.bytes = ReadBytes(it->path().string());
      e.readOnly = IsReadOnly(it->path().string());
      e.time = fs::last_write_time(it->path());
    }
    laid->push_back(e);
  }
  return site;
}

}  // namespace

const RestoreInstallation& LayRestoreInstallation() {
  // Filled by MakeOnce while `site` is initialised, on the first call only, so it must be declared
  // before it.
  static std::vector<LaidEntry> laid;
  static const RestoreInstallation site = MakeOnce(&laid);
  ClearScratchFolder("inst");
  for (const LaidEntry& e : laid) {
    const fs::path path = fs::path(site.root) / e.relative;
    if (e.folder) {
      fs::create_directories(path);
      continue;
    }
    fs::create_directories(path.parent_path());
    WriteBytes(path.string(), e.bytes);
    // Set after the bytes, since writing gives the file a new time; the read-only flag comes last
    // because it would bar the writing.
    fs::last_write_time(path, e.time);
    if (e.readOnly) SetReadOnly(path.string(), true);
  }
  // The folders laid anew are other folders than the run's: its journal is
  // given theirs, as if it had been made in them.
  RecordFoldersAsTheyAreNow(site.prog);
  return site;
}

std::string JournalTemplate(const std::string& journal, const std::string& rootText) {
  std::string templ;
  for (const JournalLine& line : SplitJournalLines(journal)) {
    // Lines that are not sealed are dropped, as ExpandJournal would give them a valid check.
    if (!line.sealed) continue;
    templ += Replaced(line.body, rootText, kRootMark) + "\n";
  }
  return templ;
}

std::string ExpandJournal(const std::string& templ, const std::string& rootText, const JournalForm& form) {
  const std::string text = Replaced(templ, kRootMark, rootText);
  if (form.raw) return text;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t lf = text.find('\n', start);
    // A last line without LF still counts, and an empty line is sealed too: "A", LF, LF, "B" gives
    // three lines.
    if (lf == std::string::npos) lf = text.size();
    std::string body = text.substr(start, lf - start);
    if (!body.empty() && body.back() == '\r') body.pop_back();
    lines.push_back(SealJournalLine(body));
    start = lf + 1;
  }
  if (form.damagedLine != 0 && !lines.empty()) {
    // Numbers past the end wrap round: with three lines, 5 damages the second, as (5 - 1) % 3 is
    // 1.
    std::string& line = lines[(form.damagedLine - 1) % lines.size()];
    // The check's last digit, just before CR LF.
    char& digit = line[line.size() - 3];
    digit = digit == '0' ? '1' : '0';
  }
  // Takes off CR LF. Done after the damage, which finds its digit by counting back from the whole
  // line end.
  if (form.tornLast && !lines.empty()) lines.back().resize(lines.back().size() - 2);
  std::string bytes;
  for (const std::string& line : lines) bytes += line;
  // The folders as they are laid now.
  return WithFoldersAsTheyAreNow(bytes);
}

void ExpectNoBytesLost(const RestoreInstallation& site, const FolderState& before, const FolderState& after,
                       const std::string& what) {
  std::set<std::string> present;
  // Contents are gathered without their paths, so a file that was moved, or has a copy elsewhere,
  // is not lost.
  for (const auto& [key, bytes] : after.files) present.insert(bytes);
  const std::string prog = FoldKey("inst/prog/");
  const std::string runs = prog + FoldKey(kRunFoldersName) + "/";
  std::string lost;
  for (const auto& [key, bytes] : before.files) {
    if (key.rfind("inst/", 0) != 0) continue;
    const std::string name = key.substr(key.find_last_of('/') + 1);
    if (name.rfind("~kelmtmp.", 0) == 0) continue;
    // The program's own records.
    if (key.rfind(prog, 0) == 0 && key.find('/', prog.size()) == std::string::npos) continue;
    if (key.rfind(runs, 0) == 0) {
      const std::size_t slash = key.find('/', runs.size());
      if (slash == std::string::npos) continue;  // the lock, the marker
      if (name == kJournalName || name == kRestoreJournalName || name == kRunLogCopyName) continue;
    }
    const std::optional<std::string> now = after.File(key);
    // A removed file gives an empty optional, which equals no bytes, not even those of an empty
    // file.
    if (now == bytes) continue;
    if (present.count(bytes) || site.runBytes.count(bytes)) continue;
    // Every loss is gathered first, so that one failure names them all.
    lost += "  " + key + " (" + std::to_string(bytes.size()) + " bytes) " + (now ? "overwritten" : "removed") + "\n";
  }
  FUZZ_CHECK(lost.empty(), what + ": bytes that exist nowhere else are gone:\n" + lost);
}
