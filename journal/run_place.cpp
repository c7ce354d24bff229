/*
 * Tells whether a run folder belongs to the installation it now lies in. The journal is read once,
 * each line going both to the reader of its contents and to the finder of its recorded place. That
 * place is then compared, by path and by folder identity, with the program folder two levels above
 * the run folder.
 */
#include "journal/run_place.h"

#include "journal/own_files.h"
#include "fileio/path_rules.h"
#include "journal/run_store.h"

namespace {

// The folder that holds `path` (a file or a folder), with its separator.
std::string Parent(const std::string& path) { return FolderPart(WithoutTrailingSeparators(path)); }

}  // namespace

RunPlace PlaceOf(const std::string& programDir) { return RunPlace{programDir, IdentityOf(programDir)}; }

PlaceMatch MatchPlace(const std::optional<RunPlace>& recorded, const std::string& programDir) {
  if (!recorded) return PlaceMatch::kUnrecorded;
  const std::optional<FolderIdentity> here = IdentityOf(programDir);
  const bool bothKnown = recorded->identity && here;
  // The same path with another identity is a different folder put where the old one was, so it
  // does not match.
  if (PathKey(recorded->folder) == PathKey(programDir))
    return bothKnown && *recorded->identity != *here ? PlaceMatch::kElsewhere : PlaceMatch::kHere;
  // The same folder under another name: the journal's paths, under the
  // recorded name, still lead here.
  if (bothKnown && *recorded->identity == *here) {
    // C:\A renamed to C:\B keeps its identity, but nothing is left at C:\A, so a run recorded
    // there is kElsewhere.
    const std::optional<FolderIdentity> there = IdentityOf(recorded->folder);
    if (there && *there == *here) return PlaceMatch::kHere;
  }
  return PlaceMatch::kElsewhere;
}

// For "C:\P\runs\7\" the inner call gives "C:\P\runs\" and the outer one "C:\P\".
std::string ProgramDirOfRunFolder(const std::string& runDir) { return Parent(Parent(runDir)); }

RunPlaceCheck CheckRunPlace(const std::string& runDir, const std::optional<RunPlace>& recorded) {
  RunPlaceCheck check;
  check.here = ProgramDirOfRunFolder(runDir);
  check.madeIn = recorded ? recorded->folder : std::string();
  check.match = MatchPlace(recorded, check.here);
  return check;
}

JournalRead CheckRunPlace(const std::string& runDir, RunPlaceCheck* check, FileError* error) {
  JournalContents unused;
  FileError why;
  const JournalRead read = ReadRunFolderJournal(runDir, &unused, check, &why);
  if (read == JournalRead::kFailed && error) *error = why;
  return read;
}

JournalRead ReadRunFolderJournal(const std::string& runDir, JournalContents* contents, RunPlaceCheck* place,
                                 FileError* error) {
  JournalContentsReader reader(contents);
  RunPlaceFinder finder;
  std::string problem;
  const JournalRead read = ReadJournalLines(
      runDir + kJournalName, kJournalLimit,
      [&](const std::string& line, bool ended) {
        reader.Add(line, ended);
        finder.Add(line, ended);
      },
      error, &problem);
  reader.Finish();
  // Lines read before a failure may already have filled the contents, so they are dropped. The
  // problem is set after this, or the reset would wipe it.
  if (read != JournalRead::kRead) *contents = JournalContents{};
  contents->problem = problem;
  // Bytes that cannot be read say nothing of the place: as no journal.
  *place = CheckRunPlace(runDir, read == JournalRead::kRead ? finder.place() : std::nullopt);
  return read;
}
