// Text as UTF-8 on POSIX, where names are bytes with no code page.
#include "platform/system_text.h"

namespace plat {

bool AnsiToUtf8(const std::string& text, std::string* utf8) {
  *utf8 = text;
  return true;
}

}  // namespace plat
