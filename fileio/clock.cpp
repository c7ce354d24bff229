#include "fileio/clock.h"

#include <cstdio>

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

std::uint32_t MillisecondCount() { return plat::GetTickCount(); }
