/*
 * Splits and joins fuzz inputs, lays files out below a scratch folder, and compares snapshots of
 * that folder with expected states. A target reads its input, clears its folders, puts files,
 * takes a snapshot, runs the code under test and hands a later snapshot to ExpectState or
 * ExpectSafeAfterFault. Both gather their differences before failing, so that one message shows
 * them together. Snapshot keys have been through FoldKey, so a key to look up must be folded the
 * same way.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "fileio/little_endian.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const char kSeparator[] = "\xff\xfe";

fs::path Native(const std::string& relative) { return fs::path(ScratchRoot() + relative); }

// The limit counts input bytes, not output characters: an escaped byte takes four. The backslash
// is escaped too, so a \x in the output is never the file's own text.
std::string Printable(const std::string& bytes, std::size_t limit = 48) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  if (bytes.size() > limit) out += "...";
  return out;
}

std::string Describe(const std::optional<std::string>& bytes) {
  if (!bytes) return "(missing)";
  return std::to_string(bytes->size()) + " bytes \"" + Printable(*bytes) + "\"";
}

}  // namespace

std::vector<std::string> SplitInput(const std::uint8_t* data, std::size_t size, std::size_t count) {
  const std::string all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Stops at count - 1 parts, so the last keeps any further separators: with count 2, a FF FE b FF
  // FE c gives a and b FF FE c.
  while (parts.size() + 1 < count) {
    const std::size_t sep = all.find(kSeparator, start);
    if (sep == std::string::npos) break;
    parts.push_back(all.substr(start, sep - start));
    start = sep + 2;
  }
  parts.push_back(all.substr(start));
  // Adds empty parts when the separators ran out; for a count of 0 it drops the part just pushed.
  parts.resize(count);
  return parts;
}

FuzzInput ReadFuzzInput(const std::uint8_t* data, std::size_t size, std::size_t controlBytes,
                        std::size_t partCount) {
  FuzzInput input;
  input.control.assign(controlBytes, 0);
  const std::size_t taken = size < controlBytes ? size : controlBytes;
  for (std::size_t i = 0; i < taken; ++i) input.control[i] = data[i];
  input.parts = SplitInput(data + taken, size - taken, partCount);
  return input;
}

std::optional<std::string> JoinFuzzInput(const std::vector<std::uint8_t>& control,
                                         const std::vector<std::string>& parts) {
  // The control bytes have no separator after them, so their number must be the controlBytes the
  // target reads with, or the first part shifts.
  std::string out(control.begin(), control.end());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The last part takes the rest of the input, separators and all.
    const bool last = i + 1 == parts.size();
    if (!last && parts[i].find(kSeparator) != std::string::npos) return std::nullopt;
    if (i > 0) out += kSeparator;
    out += parts[i];
  }
  return out;
}

void FuzzFailure(const char* file, int line, const char* condition, const std::string& what) {
  std::fprintf(stderr, "\n==== fuzz check failed at %s:%d: %s\n%s\n", file, line, condition, what.c_str());
  std::abort();
}

const std::string& ScratchRoot() {
  // Made on the first call. The static object is destroyed at a normal exit; the abort in
  // FuzzFailure runs no destructors.
  static const TempDir* const root = [] {
    static TempDir dir;
    return &dir;
  }();
  return root->path();
}

void ClearScratchFolder(const std::string& relative) {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing; create_directories below throws when
  // the folder cannot be made.
  fs::remove_all(Native(relative), ec);
  fs::create_directories(Native(relative));
}

void PutFile(const std::string& relative, const std::string& bytes, bool readOnly) {
  WriteBytes(ScratchRoot() + relative, bytes);
  // Set after the bytes are written, as the attribute would refuse the write.
  if (readOnly) SetReadOnly(ScratchRoot() + relative, true);
}

void PutFolder(const std::string& relative) { fs::create_directories(Native(relative)); }

// Folds ASCII letters only, whatever the locale: Prog\A.FIL becomes prog/a.fil. Folding a key
// again changes nothing.
std::string FoldKey(const std::string& relative) {
  std::string key = relative;
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '\\') c = '/';
  }
  return key;
}

std::string UpperCase(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

// An empty file gives an empty string, not nothing, so comparisons tell it from a missing one.
std::optional<std::string> FolderState::File(const std::string& key) const {
  const auto it = files.find(key);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

FolderState SnapshotScratch() {
  FolderState state;
  const fs::path root(ScratchRoot());
  std::set<std::string> seen;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = it->path().lexically_relative(root).generic_string();
    const std::string key = FoldKey(relative);
    // A.fil and a.fil fold to one key; without this stop the second would silently replace the
    // first in the map.
    FUZZ_CHECK(seen.insert(key).second, "two entries differ only in letter case: " + relative);
    if (it->is_directory()) {
      state.folders.insert(key);
    } else {
      state.files[key] = ReadBytes(it->path().string());
    }
  }
  return state;
}

void ExpectState(const FolderState& actual, const FolderState& expected, const std::string& what) {
  std::string differences;
  // The keys of both sides, so that a file only one of them has is reported as missing from the
  // other.
  std::set<std::string> keys;
  for (const auto& file : actual.files) keys.insert(file.first);
  for (const auto& file : expected.files) keys.insert(file.first);
  for (const std::string& key : keys) {
    const std::optional<std::string> now = actual.File(key);
    const std::optional<std::string> want = expected.File(key);
    if (now == want) continue;
    // Without a slash find_last_of gives npos, and npos + 1 is 0, so the whole key is the name.
    const std::string name = key.substr(key.find_last_of('/') + 1);
    differences += "  " + key + (name.rfind("~kelmtmp.", 0) == 0 ? " (a temporary file left behind)" : "") +
                   ":\n    is        " + Describe(now) + "\n    should be " + Describe(want) + "\n";
  }
  if (actual.folders != expected.folders) differences += "  the folders differ\n";
  FUZZ_CHECK(differences.empty(), what + "\n" + differences);
}

// Works in two passes: the first judges each file by what it holds now, the second asks whether a
// changed guarded file's old bytes survive in a backup. Folders are not compared.
void ExpectSafeAfterFault(const FolderState& actual, const FolderState& before,
                          const std::vector<FolderState>& outcomes, const std::vector<GuardedFile>& guarded,
                          const std::string& ignoredFolder, bool tempFilesMayStay, const std::string& what) {
  std::string differences;
  std::map<std::string, std::string> backupOf;  // backup key -> its file's key
  for (const GuardedFile& guard : guarded) {
    for (const std::string& backup : guard.backups) backupOf[backup] = guard.file;
  }

  // Keys found only in outcomes are not needed: such a file is missing both before and now, which
  // counts as unchanged.
  std::set<std::string> keys;
  for (const auto& file : actual.files) keys.insert(file.first);
  for (const auto& file : before.files) keys.insert(file.first);
  for (const std::string& key : keys) {
    // rfind from position 0 tests for a prefix. An empty prefix would match every key, hence the
    // first test.
    if (!ignoredFolder.empty() && key.rfind(ignoredFolder, 0) == 0) continue;
    const std::optional<std::string> now = actual.File(key);
    const std::string name = key.substr(key.find_last_of('/') + 1);
    if (name.rfind("~kelmtmp.", 0) == 0) {
      if (!tempFilesMayStay) differences += "  " + key + ": a temporary file left behind\n";
      continue;
    }
    if (now == before.File(key)) continue;
    const auto backup = backupOf.find(key);
    if (backup != backupOf.end()) {
      // The test of now matters when the guarded file did not exist before: a vanished backup
      // would otherwise equal that missing file and pass.
      if (now && now == before.File(backup->second)) continue;
      differences += "  backup " + key + " is " + Describe(now) + ", neither its old bytes nor those of " +
                     backup->second + "\n";
      continue;
    }
    bool reached = false;
    // Files are matched one by one, so one may agree with the first outcome and another with the
    // second.
    for (const FolderState& outcome : outcomes) reached = reached || now == outcome.File(key);
    if (!reached) {
      differences += "  " + key + ":\n    is        " + Describe(now) + "\n    was       " +
                     Describe(before.File(key)) + "\n    should be " +
                     (outcomes.empty() ? std::string("as it was") : Describe(outcomes[0].File(key))) + "\n";
    }
  }

  for (const GuardedFile& guard : guarded) {
    const std::optional<std::string> old = before.File(guard.file);
    // A file that was missing before has no bytes to lose. A deleted one counts as changed and
    // needs its backup.
    if (!old || actual.File(guard.file) == old) continue;
    bool kept = false;
    for (const std::string& backup : guard.backups) kept = kept || actual.File(backup) == old;
    if (!kept) differences += "  " + guard.file + " was replaced and no backup holds its old bytes\n";
  }
  FUZZ_CHECK(differences.empty(), what + "\n" + differences);
}

std::string Int32Field(std::int32_t value) {
  // Shifting the unsigned value takes the two's complement bytes: -2 gives FE FF FF FF.
  const auto u = static_cast<std::uint32_t>(value);
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
  return out;
}

std::string Float64Field(double value) {
  std::uint64_t u;
  std::memcpy(&u, &value, sizeof u);
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
  return out;
}

std::int32_t Int32At(const std::string& bytes, std::size_t offset) { return Int32At(bytes.data() + offset); }

double Float64At(const std::string& bytes, std::size_t offset) {
  std::uint64_t u = 0;
  // Starts at the highest byte, as each step shifts the earlier ones up. The cast keeps a byte
  // above 7F from sign-extending over them. Eight bytes must follow offset.
  for (int i = 7; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(bytes[offset + i]);
  double value;
  std::memcpy(&value, &u, sizeof value);
  return value;
}

std::string RecordKey(const std::string& field) {
  std::string key = field.substr(0, field.find('\0'));
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}
