// Small file layers for the folder steps' tests. Each installs itself over
// the system's table and puts the system's table back when it goes.
#pragma once

#include <string>

#include "platform/fileapi.h"

// Searches with a wildcard pattern return every entry of their folder, as a
// Windows search can return names that only their 8.3 short names match
// ("*.asc" finding "beams.ascx").
class LooseSearchOps {
 public:
  LooseSearchOps();
  ~LooseSearchOps();
  LooseSearchOps(const LooseSearchOps&) = delete;
  LooseSearchOps& operator=(const LooseSearchOps&) = delete;

 private:
  plat::FileOps table_;
};

// A drive of its own: every path that starts with `drive` ("D:") goes to
// `folder` instead, so that "D:\x" is `folder` "\x" and "D:" is `folder`.
class DriveMapOps {
 public:
  DriveMapOps(const std::string& drive, const std::string& folder);
  ~DriveMapOps();
  DriveMapOps(const DriveMapOps&) = delete;
  DriveMapOps& operator=(const DriveMapOps&) = delete;

 private:
  plat::FileOps table_;
};

// Searches hand out the entries the system's search finds in the reverse
// order, as a file system that keeps no order of its own may: for checking
// that nothing depends on the order a platform lists a folder in.
class ReversedSearchOps {
 public:
  ReversedSearchOps();
  ~ReversedSearchOps();
  ReversedSearchOps(const ReversedSearchOps&) = delete;
  ReversedSearchOps& operator=(const ReversedSearchOps&) = delete;

 private:
  plat::FileOps table_;
};
