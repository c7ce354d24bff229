// Who else may write a folder, as the real API's DACL tells it: a right to
// write, add or remove entries, or change the rights, given to anyone but
// the administrators, SYSTEM and the program folder's owner names them; a
// right to read does not, nor one handed down only to what the folder
// holds; a NULL DACL lets everyone.
#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>

#include <string>

#include "fileio/folder_rights.h"
#include "tests/support/temp_dir.h"

namespace {

// Gives the folder a DACL of its own: all to the administrators, and
// `rights` to the well-known `who`, with the ACE's `flags`.
void GrantOnly(const std::string& folder, WELL_KNOWN_SID_TYPE who, DWORD rights, DWORD flags) {
  BYTE administrators[SECURITY_MAX_SID_SIZE], other[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof administrators;
  ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size));
  size = sizeof other;
  ASSERT_TRUE(CreateWellKnownSid(who, nullptr, other, &size));
  BYTE buffer[1024];
  PACL acl = reinterpret_cast<PACL>(buffer);
  ASSERT_TRUE(InitializeAcl(acl, sizeof buffer, ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAceEx(acl, ACL_REVISION, 0, FILE_ALL_ACCESS, administrators));
  ASSERT_TRUE(AddAccessAllowedAceEx(acl, ACL_REVISION, flags, rights, other));
  ASSERT_EQ(SetNamedSecurityInfoA(const_cast<char*>(folder.c_str()), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  acl, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
}

// Wine keeps a folder's DACL only as far as its Unix mode carries it: the
// owner's rights and everyone's.
bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST(FolderRights, TheOthersAFoldersDaclLetsWriteAreNamed) {
  TempDir dir;
  const struct {
    const char* what;
    WELL_KNOWN_SID_TYPE who;
    DWORD rights;
    DWORD flags;
    bool named;
    bool wineKeepsIt;
  } cases[] = {
      {"Everyone may write", WinWorldSid, FILE_GENERIC_WRITE, 0, true, true},
      {"Everyone may do anything", WinWorldSid, FILE_ALL_ACCESS, 0, true, true},
      {"Everyone may read", WinWorldSid, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, 0, false, true},
      {"Users may add files", WinBuiltinUsersSid, FILE_ADD_FILE, 0, true, false},
      {"Everyone may remove what it holds", WinWorldSid, FILE_DELETE_CHILD, 0, true, false},
      {"Authenticated Users may change its rights", WinAuthenticatedUserSid, WRITE_DAC, 0, true, false},
      {"Users may do anything, generically", WinBuiltinUsersSid, GENERIC_ALL, 0, true, false},
      {"Users may write what it holds, not the folder", WinBuiltinUsersSid, FILE_GENERIC_WRITE,
       OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | INHERIT_ONLY_ACE, false, true},
      {"SYSTEM may do anything", WinLocalSystemSid, FILE_ALL_ACCESS, 0, false, true},
  };
  const bool wine = UnderWine();
  int n = 0;
  for (const auto& c : cases) {
    if (wine && !c.wineKeepsIt) continue;
    SCOPED_TRACE(c.what);
    const std::string folder = dir / ("f" + std::to_string(++n));
    MakeDirectory(folder);
    GrantOnly(folder, c.who, c.rights, c.flags);
    std::string others;
    FileError error;
    ASSERT_TRUE(OtherWritersOf(folder, dir.path(), &others, &error)) << ErrorText(error);
    EXPECT_EQ(!others.empty(), c.named) << others;
  }
  // A NULL DACL: everyone may do anything.
  const std::string open = dir / "open";
  MakeDirectory(open);
  ASSERT_EQ(SetNamedSecurityInfoA(const_cast<char*>(open.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, nullptr, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  std::string others;
  FileError error;
  ASSERT_TRUE(OtherWritersOf(open, dir.path(), &others, &error)) << ErrorText(error);
  EXPECT_NE(others.find("Everyone"), std::string::npos) << others;
}

}  // namespace
