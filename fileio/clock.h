// The clock, for the run's log: the local date and time, and a count of
// milliseconds to measure the run with.
#pragma once

#include <cstdint>
#include <string>

struct LocalTime {
  int year = 0, month = 0, day = 0;  // month and day from 1
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

LocalTime LocalTimeNow();

// "YYYY-MM-DD hh:mm:ss", as the log and the run's marker write a time.
std::string LocalTimeText(const LocalTime& t);

// A file's last-write time (file_time.h) as LocalTimeText writes a time,
// in local time; "" when the system cannot give it as a date.
std::string FileTimeText(std::uint64_t lastWrite);

// Milliseconds from a fixed point; the difference of two (as unsigned
// 32-bit values) is the time between them, across a wrap.
std::uint32_t MillisecondCount();
