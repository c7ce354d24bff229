#!/usr/bin/env python3
"""One table of many machines' `kelmdbrestore status --json` output.

An example of use for those who look after a fleet, not part of the product:
collect each machine's `kelmdbrestore status --json` into a file (one file a
machine, any name ending in .json), then

    scripts/fleet_status.py FILE_OR_FOLDER...

prints one line a machine: its name (`host`; the file's name where the
output has none), its state and exit code, and each shipped file that still
waits with the reason the last run that dealt with it gave. The worst
machines come first. Exits 0, or 2 when a file does not read as status
output (it is listed, with why). Debian's python3 alone: no other module.
"""
import json
import os
import sys

# Worst first: what asks for someone's attention before what does not.
STATE_ORDER = ["interrupted", "restore_stopped", "stopped", "incomplete", "partly_restored", "running",
               "none", "restored", "done"]


def files_of(args):
    for arg in args:
        if os.path.isdir(arg):
            for name in sorted(os.listdir(arg)):
                if name.endswith(".json"):
                    yield os.path.join(arg, name)
        else:
            yield arg


def base_name(path):
    return path.replace("\\", "/").rstrip("/").rsplit("/", 1)[-1]


def waiting_of(status):
    """Each file that waits, as `name (reason[: error_text])`."""
    said = []
    staged = status.get("staged_files")
    if staged is None:  # schema 2: the last run's waits lines
        staged = [dict(w, event="waits") for w in status.get("waiting_files", [])]
    for item in staged:
        failed = item.get("event") == "skipped" and "error" in item
        if item.get("event") != "waits" and not failed:
            continue
        reason = item.get("reason", "")
        if item.get("setting"):
            reason += " " + item["setting"]
        if item.get("error_text"):
            reason += ": " + item["error_text"]
        said.append("%s (%s)" % (base_name(item.get("shipped", item.get("path", "?"))), reason))
    settings = status.get("settings_unreadable")
    if settings:
        said.append("%s (unreadable: %s)" % (base_name(settings.get("path", "?")), settings.get("error_text", "")))
    for database in status.get("databases", []):
        if not database.get("readable", True):
            said.append("%s (%s)" % (base_name(database["path"]), database.get("reason", "")))
    return ", ".join(said) if said else "-"


def row_of(path):
    try:
        with open(path, encoding="utf-8") as f:
            status = json.load(f)
        if status.get("command") != "status":
            raise ValueError("not the output of kelmdbrestore status --json")
    except (OSError, ValueError) as e:
        return (base_name(path), "unreadable", "-", str(e)), False
    machine = status.get("host") or base_name(path)
    return (machine, status.get("state", "?"), str(status.get("exit", "?")), waiting_of(status)), True


def main(args):
    if not args:
        sys.stderr.write("usage: fleet_status.py FILE_OR_FOLDER...\n")
        return 64
    rows, ok = [], True
    for path in files_of(args):
        row, read = row_of(path)
        rows.append(row)
        ok = ok and read
    rank = {state: n for n, state in enumerate(STATE_ORDER)}
    rows.sort(key=lambda r: (rank.get(r[1], -1), r[0]))
    table = [("MACHINE", "STATE", "EXIT", "WAITING (REASON)")] + rows
    widths = [max(len(r[i]) for r in table) for i in range(3)]
    for r in table:
        print("  ".join(r[i].ljust(widths[i]) for i in range(3)) + "  " + r[3])
    return 0 if ok else 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
