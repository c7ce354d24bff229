#include "journal/run_folder.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// The decimal number in `text[at, at + count)`, digits only.
bool ReadDigits(const std::string& text, std::size_t at, std::size_t count, std::uint64_t* value) {
  if (at + count > text.size()) return false;
  std::uint64_t v = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  *value = v;
  return true;
}

bool InRange(std::uint64_t v, std::uint64_t low, std::uint64_t high) { return v >= low && v <= high; }

using NumberedFolder = std::pair<std::uint32_t, std::string>;

// Whether `a` comes before `b`, highest number first (the name decides
// between two of one number).
bool Newer(const NumberedFolder& a, const NumberedFolder& b) {
  return a.first != b.first ? a.first > b.first : a.second > b.second;
}

// The number of the run folder `name`, when its number fits.
bool FittingNumber(const std::string& name, std::uint32_t* runNumber) {
  RunFolderId id;
  if (!ParseRunFolderName(name, &id) || id.runNumber > kLastRunNumber) return false;
  *runNumber = id.runNumber;
  return true;
}

// The run folders among the names whose number fits, highest first.
std::vector<NumberedFolder> RunFolders(const std::vector<std::string>& names) {
  std::vector<NumberedFolder> folders;
  for (const std::string& name : names) {
    std::uint32_t runNumber = 0;
    if (FittingNumber(name, &runNumber)) folders.push_back({runNumber, name});
  }
  std::sort(folders.begin(), folders.end(), Newer);
  return folders;
}

}  // namespace

std::string RunFolderName(std::uint32_t runNumber, const LocalTime& t) {
  char text[48];
  std::snprintf(text, sizeof text, "%06lu-%04d%02d%02d-%02d%02d%02d", static_cast<unsigned long>(runNumber),
                t.year % 10000, t.month % 100, t.day % 100, t.hour % 100, t.minute % 100, t.second % 100);
  return text;
}

bool ParseRunFolderName(const std::string& name, RunFolderId* id) {
  // The run number takes six digits or more: all before the time's 16
  // characters.
  const std::size_t timeLength = 16;  // "-YYYYMMDD-HHMMSS"
  if (name.size() < 6 + timeLength) return false;
  const std::size_t digits = name.size() - timeLength;
  if (digits > 10) return false;
  std::uint64_t runNumber = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!ReadDigits(name, 0, digits, &runNumber) || runNumber > UINT32_MAX) return false;
  // Six digits, or more only when the number needs them.
  if (digits > 6 && name[0] == '0') return false;
  const std::size_t d = digits;
  if (name[d] != '-' || name[d + 9] != '-') return false;
  if (!ReadDigits(name, d + 1, 4, &year) || !ReadDigits(name, d + 5, 2, &month) ||
      !ReadDigits(name, d + 7, 2, &day) || !ReadDigits(name, d + 10, 2, &hour) ||
      !ReadDigits(name, d + 12, 2, &minute) || !ReadDigits(name, d + 14, 2, &second))
    return false;
  if (!InRange(month, 1, 12) || !InRange(day, 1, 31) || hour > 23 || minute > 59 || second > 59) return false;
  RunFolderId read;
  read.runNumber = static_cast<std::uint32_t>(runNumber);
  read.started.year = static_cast<int>(year);
  read.started.month = static_cast<int>(month);
  read.started.day = static_cast<int>(day);
  read.started.hour = static_cast<int>(hour);
  read.started.minute = static_cast<int>(minute);
  read.started.second = static_cast<int>(second);
  *id = read;
  return true;
}

bool IsRunFolderName(const std::string& name) {
  std::uint32_t runNumber = 0;
  return FittingNumber(name, &runNumber);
}

bool RunFolderNumberDoesNotFit(const std::string& name) {
  const std::size_t timeLength = 16;  // "-YYYYMMDD-HHMMSS"
  if (name.size() < 6 + timeLength) return false;
  const std::size_t digits = name.size() - timeLength;
  for (std::size_t i = 0; i < digits; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  // The date and time read as a run folder's, under a number that fits.
  RunFolderId id;
  if (!ParseRunFolderName("000001" + name.substr(digits), &id)) return false;
  // The number above the last, compared as text: it may have any number of
  // digits, and leading zeros.
  std::size_t first = 0;
  while (first + 1 < digits && name[first] == '0') ++first;
  const std::string number = name.substr(first, digits - first);
  const std::string last = std::to_string(kLastRunNumber);
  return number.size() > last.size() || (number.size() == last.size() && number > last);
}

std::uint32_t NextSequence(const std::vector<std::string>& names) {
  // Numbers above the last are passed over: they never count, and no run
  // takes one, so numbering goes on from the highest that fits.
  const auto folders = RunFolders(names);
  return folders.empty() ? 1 : folders.front().first + 1;
}

std::vector<std::string> FoldersToRetire(const std::vector<std::string>& names, std::size_t keep) {
  std::vector<std::string> retired;
  const auto folders = RunFolders(names);
  for (std::size_t i = keep; i < folders.size(); ++i) retired.push_back(folders[i].second);
  return retired;
}

void NewestRunFolders::Add(const std::string& name) {
  NumberedFolder folder{0, name};
  if (!FittingNumber(name, &folder.first)) return;
  ++found_;
  // heap_.front() is the oldest kept: a newer one takes its place.
  if (heap_.size() < limit_) {
    heap_.push_back(std::move(folder));
    std::push_heap(heap_.begin(), heap_.end(), Newer);
  } else if (!heap_.empty() && Newer(folder, heap_.front())) {
    std::pop_heap(heap_.begin(), heap_.end(), Newer);
    heap_.back() = std::move(folder);
    std::push_heap(heap_.begin(), heap_.end(), Newer);
  }
}

std::vector<std::string> NewestRunFolders::Names() const {
  std::vector<NumberedFolder> sorted = heap_;
  std::sort(sorted.begin(), sorted.end(), Newer);
  std::vector<std::string> names;
  for (const NumberedFolder& folder : sorted) names.push_back(folder.second);
  return names;
}
