// The files of one folder with their contents, for comparing a whole folder
// with what a step should have left there.
#pragma once

#include <string>

// "name=content" for each file directly in `folder`, sorted by name and
// joined by single spaces; sub-folders are left out.
std::string FolderContents(const std::string& folder);
