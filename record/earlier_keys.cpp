#include "record/earlier_keys.h"

#include "record/words.h"

bool IsLoggedAbsolutePath(const std::string& value) {
  if (value.empty()) return false;
  if (value[0] == '/' || value.compare(0, 2, "\\\\") == 0) return true;
  const char drive = value[0];
  return value.size() > 2 && ((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z')) && value[1] == ':' &&
         (value[2] == '\\' || value[2] == '/');
}

void ReadEarlierKeys(LogRecord* record) {
  LogFields& fields = record->fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto& [key, value] = fields[i];
    if (key != kKeyDetail) continue;
    if (IsLoggedAbsolutePath(value)) {
      key = kKeyDetailPath;
    } else if (record->Field(kKeyReason) == kReasonInvalidName) {
      std::string folder = record->Has(kKeyShipped) ? record->Field(kKeyShipped) : record->Field(kKeyOther);
      if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
      key = kKeyDetailPath;
      value = folder + value;
    } else if (!record->Has(kKeyNote)) {
      key = kKeyNote;
    } else {
      // Never both on one line; were they, the note says both.
      for (auto& [k, v] : fields)
        if (k == kKeyNote) v += "; " + value;
      fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(i));
      --i;
    }
  }
}
