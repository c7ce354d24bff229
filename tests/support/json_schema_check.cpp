/*
 * Writes the JSON to a scratch file, runs the Python validator on it through the shell, and makes
 * the result from the exit status and the captured output.
 */
#include "tests/support/json_schema_check.h"

#include <cstdio>
#include <cstdlib>

#include "tests/support/temp_dir.h"

std::string JsonSchemaProblems(const std::string& json, const std::string& command) {
#ifdef _WIN32
  (void)json;
  (void)command;
  return "";
#else
  const std::string source = KELM_SOURCE_DIR;
  TempDir dir;
  const std::string file = dir / "output.json";
  WriteBytes(file, json);
  const std::string report = dir / "report.txt";
  const std::string call = "python3 '" + source + "/scripts/check-json-schema.py' '" + source + "/schemas/" +
                           command + ".schema.json' '" + file + "' >'" + report + "' 2>&1";
  const int status = std::system(call.c_str());
  if (status == 0) return "";
  const std::string said = ReadBytes(report);
  // A failure that printed nothing still needs a text, because "" means that the JSON is valid.
  return said.empty() ? "the validator could not be run (python3-jsonschema installed?)" : said;
#endif
}
