/*
 * Builds benchmark files from record indexes and seeds. Generated content goes through Writer,
 * which gathers bytes in memory and puts them out in large chunks. The record helpers fix the
 * layout of one shape, moving load or spectrum, the Write functions put a header before a series
 * of them, and the LayOut functions place such files in a folder tree. A file is complete only
 * once its Writer is destroyed, so each function keeps its Writer local and the file can be copied
 * or stamped after the call.
 */
#include "bench/bench_inputs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "journal/journal.h"
#include "journal/run_place.h"
#include "journal/run_store.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

// A file written through a large buffer; any failure ends the program, as
// a benchmark on half-written inputs would measure nothing.
class Writer {
 public:
  explicit Writer(const std::string& path) : path_(path), out_(path, std::ios::binary | std::ios::trunc) {
    if (!out_) Die("cannot create");
    // The slack lets a small append pass the flush mark without making the buffer grow.
    buffer_.reserve(kFlushAt + 4096);
  }
  // Closes by hand because the stream's own destructor would swallow an error in the last write.
  ~Writer() {
    Flush();
    out_.close();
    if (!out_) Die("cannot write");
  }

  void Bytes(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    // Appended first and flushed after, so data of any size is taken whole and the buffer may
    // briefly exceed kFlushAt.
    buffer_.insert(buffer_.end(), p, p + size);
    if (buffer_.size() >= kFlushAt) Flush();
  }
  void Int32(std::int32_t value) {
    unsigned char b[4];
    // Low byte first, whatever the host's byte order. The unsigned cast keeps the shift well
    // defined for negatives: -2 becomes FE FF FF FF.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> (8 * i));
    Bytes(b, 4);
  }
  void Float64(double value) {
    std::uint64_t bits;
    // Takes the bit pattern unchanged, so that it can be shifted out low byte first like an
    // integer.
    std::memcpy(&bits, &value, sizeof bits);
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(bits >> (8 * i));
    Bytes(b, 8);
  }
  // A name field of `width` bytes: the name, then NULs.
  void Name(const std::string& name, std::size_t width) {
    // A name longer than the field is cut, and one that fills it exactly has no NUL after it.
    std::string field = name.substr(0, width);
    field.resize(width, '\0');
    Bytes(field.data(), width);
  }

 private:
  static constexpr std::size_t kFlushAt = 1 << 20;

  void Flush() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    if (!out_) Die("cannot write");
    buffer_.clear();
  }
  [[noreturn]] void Die(const char* what) {
    std::fprintf(stderr, "bench inputs: %s %s\n", what, path_.c_str());
    std::exit(2);
  }

  std::string path_;
  std::ofstream out_;
  std::vector<char> buffer_;
};

std::string Numbered(const char* stem, std::int64_t n, int digits) {
  char text[64];
  // `digits` is a minimum: 42 with 6 digits gives "SHAPE000042", while a longer number is written
  // in full and widens the name.
  std::snprintf(text, sizeof text, "%s%0*lld", stem, digits, static_cast<long long>(n));
  return text;
}

std::string Lower(std::string s) {
  for (char& c : s) {
    // Changes ASCII letters only, so the result does not depend on the locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The name of user record `i`: a shipped name in lower case for even i,
// else one of the user's own.
std::string UserName(const char* shippedStem, const char* ownStem, std::int32_t i, std::int32_t shippedCount) {
  // With 10000 shipped records, i = 4 gives "shape000002". The remainder keeps the number within
  // the shipped range, so names repeat once i reaches twice that count. A count of 0 gives every
  // record a name of its own.
  if (i % 2 == 0 && shippedCount > 0) return Lower(Numbered(shippedStem, (i / 2) % shippedCount, 6));
  return Numbered(ownStem, i, 8);
}

// Each record takes 32 + 4 + 23 * 8 + 8 = 228 bytes. The version is stored in every record, at its
// end, and not in the file's header.
void ShapeRecord(Writer& out, const std::string& name, std::int32_t integer, double version) {
  out.Name(name, 32);
  out.Int32(integer);
  for (int v = 0; v < 23; ++v) out.Float64(integer * 0.25 + v);
  out.Float64(version);
}

// Each record takes 32 + 4 + 10 * 20 = 236 bytes. User files pass negative seeds, so beyond record
// 0 their values differ from the shipped ones even where names match.
void MovingLoadRecord(Writer& out, const std::string& name, std::int32_t seed) {
  out.Name(name, 32);
  out.Int32(kMovingLoadEntries);
  for (int e = 0; e < kMovingLoadEntries; ++e) {
    out.Float64(seed + e * 0.5);
    out.Int32(e);
    out.Float64(seed - e * 0.25);
  }
}

void SpectrumRecord(Writer& out, const std::string& name, std::int32_t seed) {
  out.Name(name, 80);
  out.Int32(kSpectrumPoints);
  // All 55 values of the first series come before the second series, not in pairs; a record takes
  // 80 + 4 + 2 * 55 * 8 = 964 bytes.
  for (int p = 0; p < kSpectrumPoints; ++p) out.Float64(p * 0.05);
  for (int p = 0; p < kSpectrumPoints; ++p) out.Float64(seed * 0.001 + p);
}

void WriteText(const std::string& path, const std::string& text) {
  Writer out(path);
  out.Bytes(text.data(), text.size());
}

}  // namespace

// ---- plain files ----

void WriteRandomFile(const std::string& path, std::uint64_t size, std::uint32_t seed) {
  Writer out(path);
  // The shifts below would keep a zero state at zero for ever. The seed has only 32 bits, so the
  // constant's upper half always survives and the state starts nonzero.
  std::uint64_t state = 0x9E3779B97F4A7C15ull ^ seed;
  std::vector<std::uint64_t> block(1 << 14);
  std::uint64_t left = size;
  while (left > 0) {
    for (std::uint64_t& word : block) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    // The last block is written in part: 200000 bytes are one block of 131072 and then 68928. With
    // the same seed, a shorter file is therefore the beginning of a longer one.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size() * 8));
    out.Bytes(block.data(), n);
    left -= n;
  }
}

void CopyFileChangingLast(const std::string& from, const std::string& to, bool changeLast) {
  CopyFile(from, to);
  // An empty file has no last byte to change and stays a plain copy.
  if (!changeLast || FileSize(to) == 0) return;
  std::fstream f(to, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(-1, std::ios::end);
  const int last = f.get();
  // Reading moved the position past the byte, so it is set back to overwrite rather than append. A
  // file stream also needs a seek between a read and a write.
  f.seekp(-1, std::ios::end);
  // Flipping all eight bits gives a different byte whatever the old one was.
  f.put(static_cast<char>(last ^ 0xFF));
  if (!f) {
    std::fprintf(stderr, "bench inputs: cannot change %s\n", to.c_str());
    std::exit(2);
  }
}

std::uint64_t FileSize(const std::string& path) { return fs::file_size(path); }

void CopyFile(const std::string& from, const std::string& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

void MakeFolders(const std::string& path) { fs::create_directories(path); }

void RemoveAll(const std::string& path) {
  // Errors are dropped: a folder that is already gone, or cannot be removed, does not stop the
  // benchmark.
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

std::string MakeScratchFolder(const std::string& stem) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + ".XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable buffer that ends in NUL.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) {
    std::fprintf(stderr, "bench inputs: cannot create a folder like %s\n", pattern.c_str());
    std::exit(2);
  }
  return std::string(buffer.data()) + "/";
}

// ---- shape databases ----

void WriteShippedShapes(const std::string& path, std::int32_t count) {
  Writer out(path);
  // The count leads and the records follow without gaps, so 10000 shapes make a file of 4 + 10000
  // * 228 = 2280004 bytes.
  out.Int32(count);
  for (std::int32_t i = 0; i < count; ++i) ShapeRecord(out, Numbered("SHAPE", i, 6), i, 2.0);
}

void WriteUserShapes(const std::string& path, std::int32_t count, std::int32_t shippedCount, double version) {
  Writer out(path);
  out.Int32(count);
  for (std::int32_t i = 0; i < count; ++i) ShapeRecord(out, UserName("SHAPE", "MYSHAPE", i, shippedCount), i, version);
}

void WriteUserShapesSharing(const std::string& path, std::int32_t count, std::int32_t shared) {
  Writer out(path);
  out.Int32(count);
  for (std::int32_t i = 0; i < count; ++i) {
    // With `shared` = 3, records 0, 2 and 4 become "shape000000" to "shape000002" and all others
    // get their own names. Only even records can share, so `count` must be at least 2 * `shared` -
    // 1 for the full number.
    const bool shipped = i % 2 == 0 && i / 2 < shared;
    const std::string name = shipped ? Lower(Numbered("SHAPE", i / 2, 6)) : Numbered("MYSHAPE", i, 8);
    ShapeRecord(out, name, i, 1.5);
  }
}

// ---- libraries ----

void WriteShippedMovingLoads(const std::string& path, std::int32_t count) {
  Writer out(path);
  out.Int32(count);
  out.Int32(32);
  for (std::int32_t i = 0; i < count; ++i) MovingLoadRecord(out, Numbered("TRUCK", i, 6), i);
}

void WriteUserMovingLoads(const std::string& path, std::int32_t count, std::int32_t shippedCount) {
  Writer out(path);
  out.Int32(count);
  out.Int32(32);
  for (std::int32_t i = 0; i < count; ++i) MovingLoadRecord(out, UserName("TRUCK", "MYTRUCK", i, shippedCount), -i);
}

void WriteShippedSpectra(const std::string& path, std::int32_t count) {
  Writer out(path);
  out.Int32(count);
  for (std::int32_t i = 0; i < count; ++i) SpectrumRecord(out, Numbered("SPECTRUM", i, 6), i);
}

void WriteUserSpectra(const std::string& path, std::int32_t count, std::int32_t shippedCount) {
  Writer out(path);
  out.Int32(count);
  for (std::int32_t i = 0; i < count; ++i) SpectrumRecord(out, UserName("SPECTRUM", "MYSPECTRUM", i, shippedCount), -i);
}

// ---- a sample installation ----

std::string LayOutInstallation(const std::string& root, std::int32_t userShapeRecords) {
  const std::string prog = root + "prog/";
  const std::string staging = prog + "temp_databases/";
  const std::string db = root + "db/", lib = root + "lib/", wood = root + "wood/";
  for (const std::string& folder : {staging, db, lib, wood, prog + "temp_rlists/", prog + "temp_LClists/",
                                    prog + "kelm__region_defaults/UNITED_STATES/"})
    MakeFolders(folder);

  // The settings must name the same folders the files below are written to; values left empty have
  // no folder laid out for them here.
  WriteText(prog + "kelm2dw.ini", "[KELM]\r\nRUNPATH=\r\nSHAPE=" + db + "\r\nWOODPATH=" + wood + "\r\nMLPATH=" + lib +
                                      "\r\nSPECTRA=" + lib + "\r\nSCRATCH=\r\nDESIGNLISTPATH=\r\nLCPATH=\r\n");

  const char* const merged[] = {"gen_db32.fil",  "aiscdb32.fil",  "canada32.fil", "british32.fil", "euro32.fil",
                                "chilean32.fil", "indian32.fil",  "aussie32.fil", "japan32.fil",   "china32.fil",
                                "german32.fil",  "mexican32.fil", "ADMdbUS32.fil", "ADMdbCAN32.fil"};
  for (const char* name : merged) {
    WriteShippedShapes(staging + name, kShippedShapeRecords);
    WriteUserShapes(db + name, userShapeRecords, kShippedShapeRecords, 1.5);
  }
  WriteUserShapes(db + "kelmdb32.fil", userShapeRecords, kShippedShapeRecords, 0.0);
  WriteShippedShapes(staging + "AISCDB32_Reference.FIL", kShippedShapeRecords);

  // Installed whole: newer and different, so each replaces the user's copy.
  for (const char* name : {"aisidb32", "DaleIncorDB32", "DietrichDB32", "MarinoWareDB32", "SSMAdb32"}) {
    // A shipped count of 0 leaves no shipped names to share, so these files differ from the staged
    // ones in names, version and size.
    WriteUserShapes(db + name + ".fil", 1000, 0, 1.0);
    WriteShippedShapes(staging + name + ".fil", 2000);
  }
  for (const char* name : {"wood32", "glulam32"}) {
    WriteUserShapes(wood + name + ".fil", 1000, 0, 1.0);
    WriteShippedShapes(staging + name + ".fil", 2000);
  }
  // The user's copies were written only moments ago, so the staged files are dated an hour ahead
  // to be clearly newer. This must follow the writing of the databases, as a later write would
  // reset the time; the two libraries staged below keep their own times.
  const auto later = fs::file_time_type::clock::now() + std::chrono::hours(1);
  for (const auto& entry : fs::directory_iterator(staging)) fs::last_write_time(entry.path(), later);

  WriteShippedMovingLoads(staging + "ml_lib32.fil", 10000);
  WriteUserMovingLoads(lib + "ml_lib32.fil", 10000, 10000);
  WriteShippedSpectra(staging + "rspect32.fil", 1000);
  WriteUserSpectra(lib + "rspect32.fil", 1000, 1000);

  for (int i = 0; i < 20; ++i) {
    WriteText(prog + "temp_rlists/" + Numbered("beams", i, 2) + ".asc", std::string(4000, 'b'));
    WriteText(prog + "temp_LClists/" + Numbered("combos", i, 2) + ".xml", std::string(4000, 'c'));
    WriteText(prog + "kelm__region_defaults/UNITED_STATES/" + Numbered("steel_2d", i, 2) + ".def",
              std::string(2000, 'd'));
  }
  return prog;
}

std::string LayOutMergeInstallation(const std::string& root, std::int32_t userShapeRecords, std::int32_t shared) {
  const std::string prog = root + "prog/";
  const std::string db = root + "db/";
  MakeFolders(prog + "temp_databases/");
  MakeFolders(db);
  // Every folder setting is filled in, unlike in LayOutInstallation, and the user's folders all
  // point to the one database folder.
  WriteText(prog + "kelm2dw.ini", "[KELM]\r\nRUNPATH=" + prog + "\r\nSHAPE=" + db + "\r\nWOODPATH=" + db +
                                      "\r\nMLPATH=" + db + "\r\nSPECTRA=" + db + "\r\nSCRATCH=" + prog +
                                      "\r\nDESIGNLISTPATH=" + db + "\r\nLCPATH=" + db +
                                      "\r\nDefaultRegion=UNITED_STATES\r\n");
  WriteShippedShapes(prog + "temp_databases/gen_db32.fil", kShippedShapeRecords);
  WriteUserShapesSharing(db + "gen_db32.fil", userShapeRecords, shared);
  return prog;
}

std::string LayOutLongJournal(const std::string& root, std::uint64_t lines, std::uint64_t maxBytes,
                              std::uint64_t* written) {
  const std::string prog = root + "prog/";
  const std::string runDir = prog + "kelmdbconv.runs/000001-20261217-091402/";
  MakeFolders(runDir);
  std::uint64_t bytes = 0;
  *written = 0;
  Writer out(runDir + "journal");
  // Refuses a line that would pass either limit and leaves the counters as they are. A false
  // result ends the journal, so the file holds whole lines only.
  const auto add = [&](const std::string& line) {
    if (*written == lines || bytes + line.size() > maxBytes) return false;
    out.Bytes(line.data(), line.size());
    bytes += line.size();
    ++*written;
    return true;
  };
  // These two lines come first and count towards the limits too; with `lines` = 0 the journal
  // stays empty.
  if (!add(RunPlaceLine(PlaceOf(prog))) || !add(JournalFolderLine({"program", prog}))) return prog;
  // Has no end condition of its own: the loop stops only when `add` refuses a line, so one of the
  // limits has to be within reach.
  for (std::uint64_t n = 1;; ++n) {
    // Made anew in each round, so an installed entry carries no `before` values over from the
    // replaced one preceding it.
    JournalEntry e;
    e.number = n;
    e.path = prog + "lists/" + Numbered("combos", static_cast<int>(n % 1000000), 6) + ".xml";
    // No such file is written, so the hash is made from the path, which gives a repeatable value.
    e.after = HashBytes(e.path);
    if (n % 2 == 0) {
      e.action = JournalAction::kReplaced;
      e.before.present = true;
      e.before.size = 4000;
      // Adding `n` gives each replaced entry a time of its own without asking the clock.
      e.before.lastWriteTime = 132000000000000000ull + n;
      e.before.attributes = 0;
      e.before.hash = HashBytes(std::to_string(n));
      e.copyName = PreRunCopyName(n);
    } else {
      e.action = JournalAction::kInstalled;
    }
    // The limit may fall between the two: with `lines` = 5, entry 2 is written without its done
    // line.
    if (!add(JournalEntryLine(e)) || !add(JournalDoneLine(n))) return prog;
  }
}

}  // namespace bench
