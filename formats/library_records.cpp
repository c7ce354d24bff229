/*
 * Words the mismatch between the records promised and those read whole.
 */
#include "formats/library_records.h"

std::string ShortLibraryText(std::int32_t count, std::int32_t whole) {
  return "count " + std::to_string(count) + " but the file holds " + std::to_string(whole) + " whole records";
}
