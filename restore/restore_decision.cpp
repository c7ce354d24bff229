#include "restore/restore_decision.h"

#include "fileio/file_ops.h"
#include "fileio/folder_search.h"
#include "fileio/path_rules.h"
#include "record/words.h"

namespace {

bool IsPresent(const PreRunState& before) { return before.present; }

// The path is as the change found it: before's bytes (or nothing, as before).
bool MatchesBefore(const JournalEntry& e, const PathNow& now) {
  if (!IsPresent(e.before)) return now.kind == PathNow::Kind::kAbsent;
  return now.kind == PathNow::Kind::kFile && now.hash == e.before.hash;
}

// The path is as the change left it.
bool MatchesAfter(const JournalEntry& e, const PathNow& now) {
  if (e.action == JournalAction::kFolderCreated) return now.kind == PathNow::Kind::kFolder;
  if (!e.after) return now.kind == PathNow::Kind::kAbsent;
  return now.kind == PathNow::Kind::kFile && now.hash == *e.after;
}

// The file's attributes, time and permission bits are before's: all the
// attributes where the journal kept them, else read-only alone.
bool FlagsAsBefore(const PreRunState& before, const PathNow& now) {
  if (now.readOnly != before.readOnly || now.lastWrite != before.lastWriteTime) return false;
  if (before.attributes && now.attributes != *before.attributes) return false;
  return !before.mode || !now.mode || *now.mode == *before.mode;
}

RestoreDecision Step(RestoreStep step) { return RestoreDecision{step, LeftReason::kNone}; }
RestoreDecision Left(LeftReason reason) { return RestoreDecision{RestoreStep::kLeave, reason}; }

}  // namespace

const char* RestoreStepWord(RestoreStep step) {
  switch (step) {
    case RestoreStep::kNothing: return kHowNothing;
    case RestoreStep::kSetFlagAndTime: return kHowFlagAndTime;
    case RestoreStep::kWriteCopy: return kHowWrittenBack;
    case RestoreStep::kRemoveFile: return kHowRemoved;
    case RestoreStep::kRemoveFolder: return kHowFolderRemoved;
    case RestoreStep::kLeave: return kHowLeft;
  }
  return kUnknown;
}

RestoreDecision DecideByPath(const JournalEntry& e, const PathNow& now) {
  // Before's bytes are there (the change never made, or put back by a
  // restore that was stopped): only the flag and time may differ. Checked
  // first, so that a change that left the bytes as they were needs no copy.
  if (MatchesBefore(e, now)) {
    if (!IsPresent(e.before)) return Step(RestoreStep::kNothing);
    return Step(FlagsAsBefore(e.before, now) ? RestoreStep::kNothing : RestoreStep::kSetFlagAndTime);
  }
  // A staged file the run kept goes back only where nothing is now
  // (restore_files.h, R7).
  if (e.action == JournalAction::kStagedKept && now.kind != PathNow::Kind::kAbsent)
    return Left(LeftReason::kStagedThere);
  // A staged file the run rebuilt is put back over what the run left
  // there, never over another.
  if (e.action == JournalAction::kStagedRebuilt && !MatchesAfter(e, now)) return Left(LeftReason::kStagedThere);
  if (!MatchesAfter(e, now)) return Left(LeftReason::kChangedSince);
  if (e.action == JournalAction::kFolderCreated) return Step(RestoreStep::kRemoveFolder);
  if (!IsPresent(e.before)) return Step(RestoreStep::kRemoveFile);
  if (!e.copyName.empty()) return Step(RestoreStep::kWriteCopy);
  // No copy: the change touched no bytes, or it should have kept a copy.
  if (now.kind == PathNow::Kind::kFile && now.hash == e.before.hash) return Step(RestoreStep::kSetFlagAndTime);
  return Left(LeftReason::kCopyMissing);
}

bool RestoreView::Look(const std::string& path, PathNow* now, FileError* error) const {
  *now = PathNow{};
  if (dryRun_) {
    const auto found = assumed_.find(PathKey(path));
    if (found != assumed_.end()) {
      *now = found->second;
      return true;
    }
  }
  const FileFacts facts = Inspect(path);
  if (facts.link && facts.presence != Presence::kMissing) {
    now->kind = PathNow::Kind::kLink;
    return true;
  }
  switch (facts.presence) {
    case Presence::kMissing: return true;
    case Presence::kFolder:
      now->kind = PathNow::Kind::kFolder;
      return true;
    case Presence::kUnreadable: *error = facts.error; return false;
    case Presence::kFile: break;
  }
  now->kind = PathNow::Kind::kFile;
  now->readOnly = facts.readOnly;
  now->attributes = facts.attributes;
  now->lastWrite = facts.lastWrite;
  if (ReadFileMode(path, &now->mode, error) && HashFile(path, &now->hash, error)) return true;
  // Gone between the two looks: nothing there.
  if (error->notThere()) {
    *now = PathNow{};
    return true;
  }
  return false;
}

bool RestoreView::Assumes(const std::string& path) const {
  return dryRun_ && assumed_.count(PathKey(path)) != 0;
}

bool RestoreView::FolderEmpty(const std::string& folder) const {
  const std::string base = WithoutTrailingSeparators(folder);
  FolderSearch search(base + "\\*", "*");
  if (!search.passedOver().empty()) return false;
  while (search.Next()) {
    if (!dryRun_) return false;
    const auto found = assumed_.find(PathKey(base + "\\" + search.name()));
    if (found == assumed_.end() || found->second.kind != PathNow::Kind::kAbsent) return false;
  }
  return true;
}

bool RestoreView::CheckCopy(const std::string& copyPath, const ContentHash& hash, LeftReason* problem,
                            FileError* error) const {
  *problem = LeftReason::kNone;
  // The program makes no link: a copy that is one is not the copy it made.
  if (IsLinkAt(copyPath)) {
    *problem = LeftReason::kCopyChanged;
    return true;
  }
  ContentHash held;
  FileError why;
  if (!HashFile(copyPath, &held, &why)) {
    if (!why.notThere()) {
      *error = why;
      return false;
    }
    *problem = LeftReason::kCopyMissing;
    return true;
  }
  if (held != hash) *problem = LeftReason::kCopyChanged;
  return true;
}

void RestoreView::Assume(const std::string& path, const PathNow& now) {
  if (dryRun_) assumed_[PathKey(path)] = now;
}

bool DecideEntry(const JournalEntry& entry, const std::string& runDir, const RestoreView& view, PathNow* now,
                 RestoreDecision* decision, FileError* error) {
  if (!view.Look(entry.path, now, error)) return false;
  if (now->kind == PathNow::Kind::kLink) {
    *decision = Left(LeftReason::kIsLink);
    return true;
  }
  *decision = DecideByPath(entry, *now);
  // A read-only file with other names cannot be replaced or removed without
  // clearing its flag, which is theirs too.
  const bool replaces = decision->step == RestoreStep::kWriteCopy || decision->step == RestoreStep::kRemoveFile ||
                        decision->step == RestoreStep::kSetFlagAndTime;
  if (replaces && now->kind == PathNow::Kind::kFile && now->readOnly && LinkCount(entry.path) > 1) {
    *decision = Left(LeftReason::kHardLinked);
    return true;
  }
  if (decision->step == RestoreStep::kWriteCopy) {
    LeftReason problem = LeftReason::kNone;
    if (!view.CheckCopy(runDir + entry.copyName, entry.before.hash, &problem, error)) return false;
    if (problem != LeftReason::kNone) *decision = Left(problem);
  } else if (decision->step == RestoreStep::kRemoveFolder && !view.FolderEmpty(entry.path)) {
    *decision = Left(LeftReason::kChangedSince);
  }
  return true;
}

PathNow StateAfter(const JournalEntry& entry, const RestoreDecision& decision, const PathNow& now) {
  PathNow after = now;
  switch (decision.step) {
    case RestoreStep::kNothing:
    case RestoreStep::kLeave: return now;
    case RestoreStep::kRemoveFile:
    case RestoreStep::kRemoveFolder: return PathNow{};
    case RestoreStep::kWriteCopy: after.kind = PathNow::Kind::kFile; after.hash = entry.before.hash; break;
    case RestoreStep::kSetFlagAndTime: break;
  }
  after.readOnly = entry.before.readOnly;
  if (entry.before.attributes) after.attributes = *entry.before.attributes;
  else after.attributes = (after.attributes & ~kAttributeReadOnly) | (entry.before.readOnly ? kAttributeReadOnly : 0);
  if (entry.before.mode) after.mode = entry.before.mode;
  after.lastWrite = entry.before.lastWriteTime;
  return after;
}
