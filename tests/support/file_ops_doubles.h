// Small file layers for the folder steps' tests. Each installs itself over
// the system's table and puts the system's table back when it goes.
#pragma once

#include <map>
#include <string>
#include <vector>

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
// A full path on the drive is given back on the drive.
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

// Paths resolved as on a Windows machine whose current folder is `folder`
// (a drive, a colon and a backslash, then names, without a trailing
// backslash): GetCurrentDirectoryA gives `folder`; GetFullPathNameA keeps a
// path that starts with a drive and a separator, joins any other to `folder`
// with a backslash, and takes a run of separators as its first. Enough for
// lines whose paths a test spells out in full.
class FixedFolderOps {
 public:
  explicit FixedFolderOps(const std::string& folder);
  ~FixedFolderOps();
  FixedFolderOps(const FixedFolderOps&) = delete;
  FixedFolderOps& operator=(const FixedFolderOps&) = delete;

 private:
  plat::FileOps table_;
};

// The hidden and system attributes of Windows over a file layer that keeps
// none (the POSIX one): kept for each file by its full path, given back by
// GetFileAttributesExA, set by SetFileAttributesA and
// SetFileAttributesByHandle (to what they are given, as Windows sets them),
// carried by a rename and a second name, dropped with the file.
class HiddenSystemOps {
 public:
  HiddenSystemOps();
  ~HiddenSystemOps();
  HiddenSystemOps(const HiddenSystemOps&) = delete;
  HiddenSystemOps& operator=(const HiddenSystemOps&) = delete;

 private:
  plat::FileOps table_;
};

// Records, in order, every attribute set handed to the file layer by path
// (SetFileAttributesA) and every rename (MoveFileExA), over the system's
// table: what a new file was given before it took its name.
class AttributeSetOps {
 public:
  struct Call {
    std::string operation;  // "SetFileAttributesA" or "MoveFileExA"
    std::string path;       // the file set, or renamed
    std::string to;         // a rename's new name
    plat::DWORD attributes = 0;
  };

  AttributeSetOps();
  ~AttributeSetOps();
  AttributeSetOps(const AttributeSetOps&) = delete;
  AttributeSetOps& operator=(const AttributeSetOps&) = delete;

  const std::vector<Call>& calls() const { return calls_; }
  // The attribute sets handed to each file renamed onto a path whose last
  // name is `name`, before that rename: one list per rename, in order.
  std::vector<std::vector<plat::DWORD>> SetsOfFilesRenamedTo(const std::string& name) const;

 private:
  plat::FileOps table_;
  std::vector<Call> calls_;
};
