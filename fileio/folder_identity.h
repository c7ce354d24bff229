// A folder known by what it is, not by how its path is spelled: the same
// folder keeps its identity when it is renamed or reached through a link; a
// copy has its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A folder's identity: on Windows the volume's serial number and the file
// index, elsewhere the device and the inode.
struct FolderIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;

  bool operator==(const FolderIdentity& other) const { return volume == other.volume && index == other.index; }
  bool operator!=(const FolderIdentity& other) const { return !(*this == other); }
};

// The identity of the folder `folder` now (a trailing separator is
// allowed; links on the way are followed); none when it is not there or the
// system gives none.
std::optional<FolderIdentity> IdentityOf(const std::string& folder);
