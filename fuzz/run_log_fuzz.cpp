// The log from fuzzed bytes: "kelmdbconv.log", an old log beside it, a run
// folder's copy of its block and its record, and the marker of a run at
// work, read as kelmdbrestore's status, list and show read them. Beyond no
// crash:
//   - status, list and show change nothing and write nothing;
//   - every state derived is a documented one, and status's exit code is
//     its state's; every --json output is one JSON value;
//   - every block read starts with its start line;
//   - a record that reads is written back as the same record.
//
// Input: two control bytes, then the log, the old log, the run folder's
// copy of its block, the marker and the run folder's record, separated by
// "\xff\xfe".
//   byte 0  bit 0  no log
//           bit 1  an old log
//           bit 2  a run folder, numbered by byte 1 (0: 1), holding the
//                  copy of its block when bit 3
//           bit 4  the marker of a run at work
//           bit 5  the run folder holds the lock file (no one holds it)
//           bit 6  the run folder (bit 2) holds its record
//   byte 1  the run folder's number
#include <cstdint>

#include "record/log_reading.h"
#include "record/result_record.h"
#include "convert/run_log.h"
#include "journal/run_folder.h"
#include "journal/run_store.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/history_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 256 * 1024) return 0;
  const FuzzInput input = ReadFuzzInput(data, size, 2, 5);
  ClearScratchFolder("log");
  const std::string prog = "log/prog/";
  const std::string runs = prog + kRunFoldersName + "/";
  PutFolder(prog);
  if (!input.Bit(0, 0)) PutFile(prog + kRunLogName, input.parts[0]);
  if (input.Bit(0, 1)) PutFile(prog + kOldRunLogName, input.parts[1]);
  if (input.Bit(0, 2)) {
    LocalTime started;
    started.year = 2026;
    started.month = 12;
    started.day = 17;
    started.hour = 9;
    const std::uint32_t runNumber = input.control[1] == 0 ? 1 : input.control[1];
    const std::string folder = runs + RunFolderName(runNumber, started) + "/";
    PutFolder(folder);
    if (input.Bit(0, 3)) PutFile(folder + kRunLogCopyName, input.parts[2]);
    if (input.Bit(0, 6)) PutFile(folder + kResultRecordName, input.parts[4]);
  }
  if (input.Bit(0, 4) || input.Bit(0, 5)) PutFolder(runs);
  if (input.Bit(0, 4)) PutFile(runs + kRunningName, input.parts[3]);
  if (input.Bit(0, 5)) PutFile(runs + kLockName, "");

  for (const std::string& bytes : {input.parts[0], input.parts[1], input.parts[2]}) {
    for (const LogBlock& block : ReadLogBlocks(bytes)) {
      FUZZ_CHECK(!block.lines.empty() && block.startLine().event == "start", "a block read does not start with start");
      if (block.ended()) FUZZ_CHECK(block.endLine().event == "end", "a block ends in another line than end");
    }
  }
  ResultRecord record;
  std::string why;
  if (ParseResultRecord(input.parts[4], 0, &record, &why)) {
    ResultRecord again;
    FUZZ_CHECK(ParseResultRecord(ResultRecordText(record, LocalTime{}), record.runNumber, &again, &why),
               "a record that read does not read once written back: " + why);
    FUZZ_CHECK(ResultRecordText(again, LocalTime{}) == ResultRecordText(record, LocalTime{}),
               "a record written back reads as another");
  }
  const std::string programDir = ScratchRoot() + prog;
  ExpectReadersChangeNothing(programDir, programDir);
  ExpectDocumentedStates(programDir);
  return 0;
}
