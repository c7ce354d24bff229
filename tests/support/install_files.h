// The three files of one install for the tests of the install transaction:
// a shipped file, a user's file and its backup, in a staging folder and a
// user's folder of a scratch folder.
#pragma once

#include <string>

#include "fileio/path_rules.h"
#include "fileio/staging.h"
#include "tests/support/temp_dir.h"

struct InstallFiles {
  explicit InstallFiles(const TempDir& dir)
      : staged(dir / "staging/data.fil"), target(dir / "user/data.fil"), backup(dir / "user/data.BAK") {
    MakeDirectory(dir / "staging");
    MakeDirectory(dir / "user");
  }
  // The door to their staging folder.
  Staging staging() const { return Staging({FolderPart(staged)}); }

  std::string staged, target, backup;
};
