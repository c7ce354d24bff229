/*
 * Reads an older log's detail fields in place as either a detail path or a note, judging by the
 * value first and then by the line's reason and folder fields.
 */
#include "record/earlier_keys.h"

#include "record/words.h"

bool IsLoggedAbsolutePath(const std::string& value) {
  if (value.empty()) return false;
  if (value[0] == '/' || value.compare(0, 2, "\\\\") == 0) return true;
  const char drive = value[0];
  // The size test comes first so that value[2] exists; "C:x" is refused because it depends on the
  // drive's current folder.
  return value.size() > 2 && ((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z')) && value[1] == ':' &&
         (value[2] == '\\' || value[2] == '/');
}

namespace {

const std::string* FieldOf(const LogFields& fields, const char* key) {
  for (const auto& [k, v] : fields)
    if (k == key) return &v;
  return nullptr;
}

std::string ValueOf(const LogFields& fields, const char* key) {
  const std::string* value = FieldOf(fields, key);
  return value ? *value : std::string();
}

}  // namespace

void ReadEarlierKeys(LogFields* line) {
  LogFields& fields = *line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto& [key, value] = fields[i];
    if (key != kKeyDetail) continue;
    if (IsLoggedAbsolutePath(value)) {
      key = kKeyDetailPath;
    } else if (ValueOf(fields, kKeyReason) == kReasonInvalidName) {
      // The shipped field wins by being present, even when empty. With shipped=D:\New, a value of
      // a\b becomes D:\New\a\b.
      std::string folder = FieldOf(fields, kKeyShipped) ? ValueOf(fields, kKeyShipped) : ValueOf(fields, kKeyOther);
      if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
      key = kKeyDetailPath;
      value = folder + value;
    } else if (!FieldOf(fields, kKeyNote)) {
      key = kKeyNote;
    } else {
      // Never both on one line; were they, the note says both.
      for (auto& [k, v] : fields)
        if (k == kKeyNote) v += "; " + value;
      fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(i));
      // The next field has moved into this slot, so step back; at 0 the unsigned index wraps and
      // ++i returns it to 0.
      --i;
    }
  }
}
