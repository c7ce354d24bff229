#include "tests/support/pre_run_content.h"

#include <set>
#include <sstream>

#include "fileio/content_hash.h"
#include "fileio/file_ops.h"
#include "journal/journal.h"
#include "fileio/log_value.h"
#include "fileio/path_rules.h"
#include "restore/restore_decision.h"
#include "restore/run_restore.h"
#include "journal/run_store.h"

namespace {

// The fields of one printed or logged line, its event word and any stamp
// before it passed over.
LogFields FieldsOf(const std::string& line) {
  LogFields fields;
  std::size_t start = 0;
  for (int tries = 0; tries < 3 && start != std::string::npos; ++tries) {
    if (ParseLogFields(line.substr(start), &fields) && !fields.empty()) return fields;
    fields.clear();
    const std::size_t blank = line.find(' ', start);
    start = blank == std::string::npos ? blank : blank + 1;
  }
  return fields;
}

// A quoted path as the shell takes it: '...' with '\'' for a quote (a
// POSIX shell), or "..." with its closing run of backslashes doubled (cmd).
bool Unquote(const std::string& word, std::string* path) {
  if (word.size() < 2) return false;
  if (word.front() == '"' && word.back() == '"') {
    std::string inner = word.substr(1, word.size() - 2);
    std::size_t trailing = 0;
    while (trailing < inner.size() && inner[inner.size() - 1 - trailing] == '\\') ++trailing;
    if (trailing % 2 != 0) return false;
    *path = inner.substr(0, inner.size() - trailing / 2);
    return true;
  }
  if (word.front() != '\'' || word.back() != '\'') return false;
  const std::string inner = word.substr(1, word.size() - 2);
  path->clear();
  for (std::size_t i = 0; i < inner.size(); ++i) {
    if (inner.compare(i, 4, "'\\''") == 0) i += 3;
    *path += inner[i];
  }
  return true;
}

// A `get=` value's run and path: "kelmdbrestore get RUN PATH", the path
// quoted for the shell, with " --to FILE" after it where the path's folder
// is no longer the run's.
bool ParseGet(const std::string& value, std::string* run, std::string* path) {
  const std::string prefix = "kelmdbrestore get ";
  if (value.rfind(prefix, 0) != 0) return false;
  const std::size_t blank = value.find(' ', prefix.size());
  if (blank == std::string::npos) return false;
  *run = value.substr(prefix.size(), blank - prefix.size());
  const std::size_t to = value.rfind(" --to ");
  return Unquote(value.substr(blank + 1, to == std::string::npos ? std::string::npos : to - blank - 1), path);
}

void AddHashOf(const std::string& path, std::set<std::string>* hashes) {
  ContentHash hash;
  FileError error;
  if (Probe(path) == Presence::kFile && HashFile(path, &hash, &error)) hashes->insert(HashText(hash));
}

}  // namespace

std::string PreRunContentNotNamed(const std::string& programDir, const std::vector<std::string>& outputs) {
  const std::string runsDir = RunsDir(programDir);
  // The contents of the files the outputs name, and the paths whose pre-run
  // copy they hand back, by run.
  std::set<std::string> named;
  std::set<std::pair<std::string, std::string>> handedBack;  // run, path key
  for (const std::string& output : outputs) {
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      for (const auto& [key, value] : FieldsOf(line)) {
        std::string run, path;
        if (key == "path" || key == "to") AddHashOf(value, &named);
        if (key == "get" && ParseGet(value, &run, &path)) handedBack.insert({run, PathKey(path)});
      }
    }
  }

  std::string problems;
  for (const std::string& name : ListRunFolders(runsDir)) {
    const std::string runDir = runsDir + name + "\\";
    if (Probe(runDir + kRestoreJournalName) != Presence::kFile) continue;
    JournalContents contents;
    FileError error;
    const JournalRead read = ReadJournalContents(runDir + kJournalName, &contents, &error);
    // A run stopped before its journal was made changed nothing.
    if (read == JournalRead::kMissing) continue;
    if (read != JournalRead::kRead) {
      problems += name + ": the journal does not read\n";
      continue;
    }
    // Entries outside the run's folders are none of the run's: a restore
    // leaves them.
    std::vector<JournalEntry> entries;
    for (const JournalEntry& e : contents.entries)
      if (InRunFolders(e.path, contents.folders)) entries.push_back(e);
    RunFolderId id;
    ParseRunFolderName(name, &id);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const JournalEntry& e = entries[i];
      if (!e.before.present) continue;
      const std::string key = PathKey(e.path);
      bool produced = false;
      for (std::size_t j = 0; j < i && !produced; ++j)
        produced = PathKey(entries[j].path) == key && entries[j].after == e.before.hash;
      if (produced) continue;
      std::set<std::string> there;
      AddHashOf(e.path, &there);
      if (there.count(HashText(e.before.hash)) || named.count(HashText(e.before.hash))) continue;
      // A `get` for the path hands back any pre-run copy of it in the run.
      bool gettable = false;
      if (handedBack.count({name, key}) || handedBack.count({std::to_string(id.runNumber), key})) {
        std::set<std::string> copies;
        for (const JournalEntry& c : entries)
          if (!c.copyName.empty() && PathKey(c.path) == key) AddHashOf(runDir + c.copyName, &copies);
        gettable = copies.count(HashText(e.before.hash)) != 0;
      }
      if (!gettable)
        problems += name + ": entry " + std::to_string(e.number) + " " + e.path + ": its pre-run content " +
                    HashText(e.before.hash) + " is neither there nor in a file the restore named\n";
    }
  }
  return problems;
}
