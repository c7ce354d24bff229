// kelmdbrestore's JSON output checked against the schemas in schemas/
// (status, list, show, diff) by an independent validator: python3-jsonschema,
// through scripts/check-json-schema.py.
#pragma once

#include <string>

// "" when `json` validates against schemas/<command>.schema.json, else what
// is wrong. Where the validator cannot run (the Windows build, under Wine)
// nothing is checked and "" is given; on Linux a missing python3 or
// jsonschema is a problem, not a pass.
std::string JsonSchemaProblems(const std::string& json, const std::string& command);
