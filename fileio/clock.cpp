#include "fileio/clock.h"

#include <cstdio>

#include "fileio/system_time.h"
#include "platform/fileapi.h"

LocalTime LocalTimeNow() {
  plat::SYSTEMTIME t{};
  plat::GetLocalTime(&t);
  LocalTime now;
  now.year = t.wYear;
  now.month = t.wMonth;
  now.day = t.wDay;
  now.hour = t.wHour;
  now.minute = t.wMinute;
  now.second = t.wSecond;
  now.millisecond = t.wMilliseconds;
  return now;
}

std::string LocalTimeText(const LocalTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year % 10000, t.month % 100, t.day % 100,
                t.hour % 100, t.minute % 100, t.second % 100);
  return text;
}

std::string FileTimeText(std::uint64_t lastWrite) {
  const plat::FILETIME time = SystemTimeOf(lastWrite);
  plat::SYSTEMTIME t{};
  if (!plat::FileTimeToLocalTime(&time, &t)) return "";
  LocalTime local;
  local.year = t.wYear;
  local.month = t.wMonth;
  local.day = t.wDay;
  local.hour = t.wHour;
  local.minute = t.wMinute;
  local.second = t.wSecond;
  return LocalTimeText(local);
}

std::uint32_t MillisecondCount() { return plat::GetTickCount(); }
