// A file layer for the fuzz targets that let fuzzed bytes name paths: every
// call that could create, change or remove a file or folder outside one
// allowed folder is refused (ERROR_ACCESS_DENIED) and recorded, so that a
// target can tell the code under test tried it and no file outside the
// scratch folder is ever touched. Files outside are not opened for reading
// either (a device could block the target); that is refused without being
// recorded. Waits the code under test asks for are not made.
#pragma once

#include <string>
#include <vector>

#include "platform/fileapi.h"

class WriteGuard {
 public:
  // `allowed` ends in a separator. Installs itself over the current table;
  // the destructor puts that table back.
  explicit WriteGuard(const std::string& allowed);
  ~WriteGuard();
  WriteGuard(const WriteGuard&) = delete;
  WriteGuard& operator=(const WriteGuard&) = delete;

  struct Refusal {
    std::string operation;
    std::string path;  // as the system resolves it
  };
  // The writes refused, in order.
  const std::vector<Refusal>& refused() const { return refused_; }
  // Every write, refused or not: "operation path" a line each.
  const std::vector<Refusal>& writes() const { return writes_; }

  // Whether `path`, resolved as the system resolves it, lies in the allowed
  // folder.
  bool Allowed(const char* path) const;
  // `path` resolved, with '\' as '/' and the letters in lower case, the
  // form Allowed compares.
  std::string Key(const char* path) const;

  // Used by the forwarding functions: true when the write may go on.
  bool Write(const char* operation, const char* path);
  const plat::FileOps& base() const { return base_; }

 private:
  const plat::FileOps& base_;
  plat::FileOps table_;
  std::string allowed_;  // as Key gives it
  std::vector<Refusal> refused_;
  std::vector<Refusal> writes_;
  WriteGuard* previous_;
};
