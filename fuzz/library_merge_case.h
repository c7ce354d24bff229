// The body of the two library merge targets, which differ only in the
// library's layout, its file name and the merge they call.
//
// With a failing file operation the user's library must be as it was or
// merged, with its backup taken when it was merged.
//
// Input: four control bytes, then the staged library and the user's library,
// separated by "\xff\xfe", each as raw bytes or, by the control byte, in the
// compact form of compact_files.h.
//   byte 0 bit 0  no staged library
//          bit 1  no user's library
//          bit 2  a folder in the user's library's place
//          bit 3  an older backup already there
//          bit 4  the user's library is the staged library
//          bit 5  the user's library is on disk in upper case
//          bit 6  the staged library in the compact form
//          bit 7  the user's library in the compact form
//   byte 1 bit 0  the user's library is read-only
//          bit 1  the staged library is read-only
//          bit 2  the older backup is read-only
//   bytes 2, 3    the failing file operation (fault_plan.h)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/library_model.h"
#include "settings/install_context.h"
#include "tests/support/test_run.h"
#include "tests/support/step_doors.h"

struct LibraryTarget {
  LibraryLayout layout;
  const char* fileName;                     // e.g. "ml_lib32.fil"
  std::string InstallContext::*userPath;    // the context's path of the user's library
  StepFunction merge;
};

// Lays the files out in the scratch folder, runs the merge with the context
// pointing at them, and stops the process unless the files and the result
// are what the model says.
void RunLibraryMergeCase(const LibraryTarget& target, const std::uint8_t* data, std::size_t size);
