/*
 * Reads the local date and time, and a separate millisecond counter, from the platform layer.
 */
#include "fileservices/clock.h"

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

// The 32-bit count wraps to zero after about 49.7 days.
std::uint32_t MillisecondCount() { return plat::GetTickCount(); }
