/*
 * Turns the system clock and file times into local calendar fields and fixed-width text; both
 * sources pass through LocalTimeOf, so FileTimeText and LocalTimeText write a time alike.
 */
#include "fileio/clock.h"

#include <cstdio>

#include "fileio/system_time.h"
#include "platform/fileapi.h"

namespace {

LocalTime LocalTimeOf(const plat::SYSTEMTIME& t) {
  LocalTime local;
  local.year = t.wYear;
  local.month = t.wMonth;
  local.day = t.wDay;
  local.hour = t.wHour;
  local.minute = t.wMinute;
  local.second = t.wSecond;
  local.millisecond = t.wMilliseconds;
  return local;
}

}  // namespace

LocalTime LocalTimeNow() {
  plat::SYSTEMTIME t{};
  plat::GetLocalTime(&t);
  return LocalTimeOf(t);
}

std::string LocalTimeText(const LocalTime& t) {
  char text[32];
  // The remainders hold each non-negative field to its width, so the text takes 19 characters and
  // a terminator, well inside the 32.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year % 10000, t.month % 100, t.day % 100,
                t.hour % 100, t.minute % 100, t.second % 100);
  return text;
}

std::string FileTimeText(std::uint64_t lastWrite) {
  const plat::FILETIME time = SystemTimeOf(lastWrite);
  plat::SYSTEMTIME t{};
  if (!plat::FileTimeToLocalTime(&time, &t)) return "";
  return LocalTimeText(LocalTimeOf(t));
}

std::uint32_t MillisecondCount() { return plat::GetTickCount(); }
