#!/usr/bin/env python3
"""Validates kelmdbrestore's JSON output against its schema.

usage: check-json-schema.py SCHEMA JSON_FILE...

Each JSON_FILE holds one JSON object (as status, list or show --json print
it). Prints what is wrong with each that does not validate, and exits 1;
exits 0 when every one validates. The validator is python3-jsonschema, an
implementation independent of the program's own JSON writer.
"""
import json
import sys

import jsonschema


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 64
    with open(argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    validator = jsonschema.Draft7Validator(schema)
    bad = 0
    for path in argv[2:]:
        with open(path, "rb") as f:
            raw = f.read()
        try:
            document = json.loads(raw.decode("utf-8"))
        except (UnicodeDecodeError, json.JSONDecodeError) as e:
            print(f"{path}: not JSON: {e}")
            bad += 1
            continue
        for error in sorted(validator.iter_errors(document), key=lambda e: list(e.path)):
            where = "/".join(str(p) for p in error.path) or "(top)"
            print(f"{path}: {where}: {error.message}")
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
