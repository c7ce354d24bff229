// A last-write time between the file layer's stamp and the system's
// FILETIME, for the file layer's own sources.
#pragma once

#include "fileio/file_time.h"
#include "platform/fileapi.h"

inline FileTimeStamp StampOf(const plat::FILETIME& time) {
  return (FileTimeStamp{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

inline plat::FILETIME SystemTimeOf(FileTimeStamp t) {
  return plat::FILETIME{static_cast<plat::DWORD>(t & 0xFFFFFFFFu), static_cast<plat::DWORD>(t >> 32)};
}
