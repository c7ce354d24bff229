/*
 * Writes and reads the journal line that records where a run was made. RunPlaceLine puts the
 * folder and its optional identity into a sealed line; RunPlaceFinder unseals lines as they come
 * and hands a matching one to ParseRunPlaceFields. Fields are taken in the order they were
 * written, so writer and parser must change together.
 */
#include "journal/run_place_line.h"

#include <utility>

#include "fileio/line_reader.h"
#include "journal/journal_lines.h"

void PutIdentityFields(std::string* line, const std::optional<FolderIdentity>& identity) {
  if (!identity) return;
  PutJournalField(line, "volume", std::to_string(identity->volume));
  PutJournalField(line, "index", std::to_string(identity->index));
}

bool TakeIdentityFields(JournalFieldReader* reader, std::optional<FolderIdentity>* identity) {
  identity->reset();
  // No volume here means no identity, and the line is still good; a volume without an index is
  // refused.
  if (!reader->Next("volume")) return true;
  FolderIdentity id;
  if (!reader->TakeNumber("volume", &id.volume) || !reader->TakeNumber("index", &id.index)) return false;
  *identity = id;
  return true;
}

std::string RunPlaceLine(const RunPlace& place) {
  std::string line = kRunPlaceLineType;
  PutJournalField(&line, "folder", place.folder);
  PutIdentityFields(&line, place.identity);
  return SealJournalLine(line);
}

bool ParseRunPlaceFields(const LogFields& fields, RunPlace* place) {
  JournalFieldReader r(fields);
  *place = RunPlace{};
  if (!r.Take("folder", &place->folder) || place->folder.empty()) return false;
  return TakeIdentityFields(&r, &place->identity) && r.AllTaken();
}

void RunPlaceFinder::Add(const std::string& line, bool ended) {
  if (done_) return;
  std::string body, type;
  LogFields fields;
  // A line that is torn or does not unseal ends the search just as the first entry does, so a
  // place further down is not used.
  if (!ended || !UnsealJournalLine(line, &body) || !ParseJournalBody(body, &type, &fields) || type == "entry" ||
      type == "done") {
    done_ = true;
    return;
  }
  RunPlace place;
  if (type == kRunPlaceLineType && ParseRunPlaceFields(fields, &place)) {
    place_ = std::move(place);
    done_ = true;
  }
}

std::optional<RunPlace> FindRunPlace(const std::string& journalBytes) {
  RunPlaceFinder finder;
  ForEachLine(journalBytes, [&](const std::string& line, bool ended) { finder.Add(line, ended); });
  return finder.place();
}
