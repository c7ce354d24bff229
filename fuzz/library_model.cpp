/*
 * Works out a library merge in memory: the model takes the files' bytes from a FolderState, splits
 * them into records, joins the two lists by name and puts the rebuilt file back. Records stay raw
 * byte strings throughout, so their items pass through unchanged.
 */
#include "fuzz/library_model.h"

#include <cstdint>
#include <set>

namespace {

std::size_t HeaderSize(const LibraryLayout& layout) { return layout.nameSizeInHeader ? 8 : 4; }

std::string KeyOf(const std::string& record, const LibraryLayout& layout) {
  return RecordKey(record.substr(0, layout.nameSize));
}

}  // namespace

std::optional<Library> ParseLibrary(const std::string& bytes, const LibraryLayout& layout) {
  if (bytes.size() < HeaderSize(layout)) return std::nullopt;
  if (layout.nameSizeInHeader && Int32At(bytes, 4) != static_cast<std::int32_t>(layout.nameSize)) return std::nullopt;
  const std::int32_t count = Int32At(bytes, 0);
  Library library;
  // 64 bits hold the largest record even where size_t has 32: 2147483647 items of 20 bytes are
  // about 43 GB.
  std::uint64_t at = HeaderSize(layout);
  for (std::int32_t k = 0; k < count; ++k) {
    if (at + layout.nameSize + 4 > bytes.size()) return std::nullopt;
    const std::int32_t items = Int32At(bytes, at + layout.nameSize);
    if (items < 0) return std::nullopt;
    // With a 32-byte name and 20-byte items, a count of 2 gives 32 + 4 + 2 * 20 = 76 bytes.
    const std::uint64_t length = layout.nameSize + 4 + static_cast<std::uint64_t>(items) * layout.itemSize;
    if (at + length > bytes.size()) return std::nullopt;
    library.records.push_back(bytes.substr(at, length));
    at += length;
  }
  return library;
}

std::string LibraryBytes(const std::vector<std::string>& records, const LibraryLayout& layout) {
  std::string out = Int32Field(static_cast<std::int32_t>(records.size()));
  if (layout.nameSizeInHeader) out += Int32Field(static_cast<std::int32_t>(layout.nameSize));
  for (const std::string& record : records) out += record;
  return out;
}

int ModelLibraryMerge(FolderState& state, const LibraryMergeFiles& files, const LibraryLayout& layout,
                      bool compareFails) {
  const std::optional<std::string> staged = state.File(files.staged);
  if (!staged || state.folders.count(files.user)) return 0;
  const std::optional<std::string> user = state.File(files.user);
  if (!user) {
    // The staged bytes move over unparsed, so even a malformed library is installed here.
    state.SetFile(files.user, *staged);
    state.RemoveFile(files.staged);
    return 1;
  }
  // Equality is tested before parsing, so two identical malformed files still give 1, and no
  // backup is made.
  if (*user == *staged && !compareFails) {
    state.RemoveFile(files.staged);
    return 1;
  }
  const std::optional<Library> shipped = ParseLibrary(*staged, layout);
  const std::optional<Library> mine = ParseLibrary(*user, layout);
  if (!shipped || !mine) return 0;

  std::set<std::string> shippedNames;
  for (const std::string& record : shipped->records) shippedNames.insert(KeyOf(record, layout));
  std::vector<std::string> merged = shipped->records;
  for (const std::string& record : mine->records) {
    // The lookup covers shipped names only, so two user records of one name are both kept, in
    // their order.
    if (!shippedNames.count(KeyOf(record, layout))) merged.push_back(record);
  }
  state.SetFile(files.backup, *user);
  state.SetFile(files.user, LibraryBytes(merged, layout));
  state.RemoveFile(files.staged);
  return 1;
}
