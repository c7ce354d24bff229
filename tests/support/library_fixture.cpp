/*
 * Builds moving load and spectra libraries byte by byte, decodes the ones a merge wrote, and tries
 * a merge against failing file calls. Both formats are little-endian and unpadded: a header with
 * the record count, then records with a fixed-width name, a count and their numbers. The decoders
 * mirror the encoders, so a change to a layout must be made in both. LibraryFolders supplies the
 * context a merge runs with and the paths that ExpectMergeSafeUnderFaults resets before each
 * attempt and checks after it.
 */
#include "tests/support/library_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/temp_names.h"
#include "tests/support/fault_file_ops.h"

namespace {

constexpr std::size_t kMovingLoadNameSize = 32;
constexpr std::size_t kSpectrumNameSize = 80;

std::string NameField(const std::string& name, std::size_t width) {
  EXPECT_LE(name.size(), width) << "name too long for its field";
  // A name that is too long fails the test but is still cut, so that the fields after it keep
  // their offsets. "abc" in a width of 32 gets 29 NULs.
  std::string field = name.substr(0, width);
  field.resize(width, '\0');
  return field;
}

std::string StripTrailingNuls(std::string field) {
  // Only the NULs at the end are padding; one inside a name is kept, and a field of nothing but
  // NULs gives "".
  const std::size_t end = field.find_last_not_of('\0');
  field.resize(end == std::string::npos ? 0 : end + 1);
  return field;
}

// Reads little-endian values from a byte string, noting a read past its end.
class ByteReader {
 public:
  explicit ByteReader(const std::string& bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  std::size_t left() const { return bytes_.size() - pos_; }

  std::string Bytes(std::size_t n) {
    // After one short read every later read fails too and gives zeros, without moving the
    // position. Decoders can therefore read on and test ok() at the end of a record.
    if (!ok_ || n > left()) {
      ok_ = false;
      return std::string(n, '\0');
    }
    pos_ += n;
    return bytes_.substr(pos_ - n, n);
  }
  std::int32_t Int32() {
    const std::string b = Bytes(4);
    std::uint32_t u = 0;
    // Starts from the last byte, the highest one: 2C 01 00 00 becomes 0x12C, which is 300. The sum
    // is unsigned, so a set top bit is no overflow.
    for (int i = 3; i >= 0; --i) u = u << 8 | static_cast<unsigned char>(b[i]);
    return static_cast<std::int32_t>(u);
  }
  double Float64() {
    const std::string b = Bytes(8);
    std::uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = u << 8 | static_cast<unsigned char>(b[i]);
    double d;
    // Copies the bit pattern; a plain conversion would turn the integer's value into a double.
    std::memcpy(&d, &u, sizeof d);
    return d;
  }

 private:
  const std::string& bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// What a library that the merge wrote must be: a count of exactly the
// records it holds, and nothing after them.
void ExpectComplete(const ByteReader& in, std::int32_t count, std::size_t decoded) {
  EXPECT_TRUE(in.ok()) << "the file ends before its counted records";
  EXPECT_EQ(in.left(), 0u) << "bytes after the counted records";
  // A negative count decodes no records, since the decoders' loops never start, and fails here.
  EXPECT_EQ(count, static_cast<std::int32_t>(decoded)) << "record count";
}

}  // namespace

std::string Printable(const std::string& name) {
  std::string out;
  // Shows a NUL as the two characters \0, so that names differing only by one can be told apart in
  // a failure message.
  for (char c : name) out += c == '\0' ? std::string("\\0") : std::string(1, c);
  return out;
}

std::string Int32Bytes(std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  std::string b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(u >> (8 * i) & 0xFF);
  return b;
}

std::string Float64Bytes(double value) {
  std::uint64_t u;
  std::memcpy(&u, &value, sizeof u);
  std::string b(8, '\0');
  for (int i = 0; i < 8; ++i) b[i] = static_cast<char>(u >> (8 * i) & 0xFF);
  return b;
}

// ---- moving loads ----

bool operator==(const MovingLoad& a, const MovingLoad& b) {
  if (a.name != b.name || a.entries.size() != b.entries.size()) return false;
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    const MovingLoadEntry &x = a.entries[i], &y = b.entries[i];
    // Doubles are compared without a tolerance, so a value altered by rounding counts as
    // different.
    if (x.first != y.first || x.second != y.second || x.third != y.third) return false;
  }
  return true;
}

std::ostream& operator<<(std::ostream& out, const MovingLoad& load) {
  out << '"' << Printable(load.name) << "\" [" << load.entries.size() << " entries";
  if (!load.entries.empty()) out << " from " << load.entries[0].first;
  return out << ']';
}

MovingLoad Load(const std::string& name, int entries, int seed) {
  MovingLoad load{name, {}};
  // Load("A", 2, 3) holds {3, 300, -3} and {3.25, 301, -3.5}. Steps of a quarter and a half are
  // exact in binary, so they come back from the bytes unchanged.
  for (int i = 0; i < entries; ++i) load.entries.push_back({seed + i * 0.25, seed * 100 + i, -seed - i * 0.5});
  return load;
}

std::string MovingLoadHeaderBytes(std::int32_t count, std::int32_t nameLength) {
  // The name length goes into the header only. Records keep their 32-byte names whatever it says,
  // so a test can write a header that disagrees with them.
  return Int32Bytes(count) + Int32Bytes(nameLength);
}

std::string MovingLoadRecordBytes(const MovingLoad& load) {
  std::string b = NameField(load.name, kMovingLoadNameSize);
  b += Int32Bytes(static_cast<std::int32_t>(load.entries.size()));
  // An entry takes 8 + 4 + 8 = 20 bytes with no padding, so a load with two entries is 32 + 4 + 40
  // = 76 bytes.
  for (const MovingLoadEntry& e : load.entries) b += Float64Bytes(e.first) + Int32Bytes(e.second) + Float64Bytes(e.third);
  return b;
}

std::string MovingLoadLibraryBytes(const std::vector<MovingLoad>& loads) {
  std::string b = MovingLoadHeaderBytes(static_cast<std::int32_t>(loads.size()));
  for (const MovingLoad& load : loads) b += MovingLoadRecordBytes(load);
  return b;
}

std::vector<MovingLoad> DecodeMovingLoadLibrary(const std::string& bytes) {
  ByteReader in(bytes);
  const std::int32_t count = in.Int32();
  EXPECT_EQ(in.Int32(), 32) << "name length";
  std::vector<MovingLoad> loads;
  // Testing ok() in the loops makes a count far too large stop at the end of the bytes.
  for (std::int32_t i = 0; i < count && in.ok(); ++i) {
    MovingLoad load{StripTrailingNuls(in.Bytes(kMovingLoadNameSize)), {}};
    const std::int32_t n = in.Int32();
    for (std::int32_t k = 0; k < n && in.ok(); ++k) {
      MovingLoadEntry e;
      e.first = in.Float64();
      e.second = in.Int32();
      e.third = in.Float64();
      load.entries.push_back(e);
    }
    // A record cut short is left out, which also makes the number of records fall below the count
    // in ExpectComplete.
    if (in.ok()) loads.push_back(load);
  }
  ExpectComplete(in, count, loads.size());
  return loads;
}

// ---- spectra ----

bool operator==(const Spectrum& a, const Spectrum& b) {
  return a.name == b.name && a.first == b.first && a.second == b.second;
}

std::ostream& operator<<(std::ostream& out, const Spectrum& spectrum) {
  out << '"' << Printable(spectrum.name) << "\" [" << spectrum.first.size() << " points";
  if (!spectrum.first.empty()) out << " from " << spectrum.first[0];
  return out << ']';
}

Spectrum Spec(const std::string& name, int points, int seed) {
  Spectrum s{name, {}, {}};
  for (int i = 0; i < points; ++i) {
    // Spec("S", 2, 3) has first values 3 and 3.125 and second values -3 and -5.
    s.first.push_back(seed + i * 0.125);
    s.second.push_back(-seed - i * 2.0);
  }
  return s;
}

std::string SpectrumRecordBytes(const Spectrum& spectrum) {
  // One count is written for both lists, so they must be equally long for a reader to find where
  // the second begins.
  EXPECT_EQ(spectrum.first.size(), spectrum.second.size());
  std::string b = NameField(spectrum.name, kSpectrumNameSize);
  b += Int32Bytes(static_cast<std::int32_t>(spectrum.first.size()));
  // All first values come before all second values, not in pairs. Two points make 80 + 4 + 32 =
  // 116 bytes.
  for (double v : spectrum.first) b += Float64Bytes(v);
  for (double v : spectrum.second) b += Float64Bytes(v);
  return b;
}

std::string SpectraLibraryBytes(const std::vector<Spectrum>& spectra) {
  std::string b = Int32Bytes(static_cast<std::int32_t>(spectra.size()));
  for (const Spectrum& s : spectra) b += SpectrumRecordBytes(s);
  return b;
}

std::vector<Spectrum> DecodeSpectraLibrary(const std::string& bytes) {
  ByteReader in(bytes);
  const std::int32_t count = in.Int32();
  std::vector<Spectrum> spectra;
  for (std::int32_t i = 0; i < count && in.ok(); ++i) {
    Spectrum s{StripTrailingNuls(in.Bytes(kSpectrumNameSize)), {}, {}};
    const std::int32_t n = in.Int32();
    for (std::int32_t k = 0; k < n && in.ok(); ++k) s.first.push_back(in.Float64());
    for (std::int32_t k = 0; k < n && in.ok(); ++k) s.second.push_back(in.Float64());
    if (in.ok()) spectra.push_back(s);
  }
  ExpectComplete(in, count, spectra.size());
  return spectra;
}

// ---- folders ----

LibraryFolders::LibraryFolders() {
  MakeDirectory(staging());
  MakeDirectory(userDir());
  context_.programDir = dir_ / "prog\\";
  context_.movingLoadLibPath = dir_ / "user\\ml_lib32.fil";
  context_.spectraLibPath = dir_ / "user\\rspect32.fil";
}

LibraryPaths LibraryFolders::movingLoad() const {
  // The user's path is taken from the context, so the checks look at the very file that the merge
  // is told to write.
  return {staging() + "ml_lib32.fil", context_.movingLoadLibPath, userDir() + "ml_lib32.BAK"};
}

LibraryPaths LibraryFolders::spectra() const {
  return {staging() + "rspect32.fil", context_.spectraLibPath, userDir() + "rspect32.BAK"};
}

std::optional<std::string> FileBytes(const std::string& path) {
  // Keeps a missing file (nullopt) apart from an empty one (""), which the comparisons after a
  // merge rely on.
  if (!PathExists(path)) return std::nullopt;
  return ReadBytes(path);
}

std::string LibraryFolders::TempFilesLeft() const {
  std::string names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root())) {
    const std::string name = entry.path().filename().string();
    if (plat::IsTempName(name)) names += name + " ";
  }
  return names;
}

// Runs the merge again and again with its first file call failing, then its second, and so on,
// from the same starting files each time. After each run the user's library must be either the old
// one or the complete merged one. A user of nullopt means that there was no library before the
// merge.
void ExpectMergeSafeUnderFaults(int (*merge)(const InstallContext&), const LibraryFolders& folders, const LibraryPaths& paths,
                                const std::string& shipped, const std::optional<std::string>& user,
                                const std::string& merged) {
  for (const auto mode : {FaultFileOps::Mode::kOnce, FaultFileOps::Mode::kFromThenOn}) {
    for (long n = 1; n < 10000; ++n) {
      SCOPED_TRACE("failing call " + std::to_string(n) + (mode == FaultFileOps::Mode::kOnce ? " once" : " on"));
      // Leftovers of the attempt before must go first, or TempFilesLeft would blame this attempt
      // for them.
      for (const auto& entry : std::filesystem::recursive_directory_iterator(folders.root())) {
        if (plat::IsTempName(entry.path().filename().string())) std::filesystem::remove(entry.path());
      }
      RemoveTree(paths.backup);
      RemoveTree(paths.user);
      WriteBytes(paths.staged, shipped);
      if (user) WriteBytes(paths.user, *user);

      int result;
      long faults;
      {
        // The block ends the fault layer before the checks, whose own file reads would otherwise
        // meet its failures. The fault count is read while it still exists.
        FaultFileOps ops;
        ops.FailAt(n, mode);
        result = merge(folders.context());
        faults = ops.faults();
      }

      const std::optional<std::string> nowUser = FileBytes(paths.user);
      const std::optional<std::string> nowStaged = FileBytes(paths.staged);
      if (nowUser == merged) {
        // Once the merged library is in place, the backup must hold the old one, or be missing if
        // there was none.
        EXPECT_EQ(FileBytes(paths.backup), user);
      } else {
        EXPECT_EQ(nowUser, user);
      }
      EXPECT_TRUE(!nowStaged || *nowStaged == shipped);
      // When failures go on, the merge's own cleaning up fails as well, so temporary files are
      // held against it only after a single failure.
      if (mode == FaultFileOps::Mode::kOnce) {
        EXPECT_EQ(folders.TempFilesLeft(), "");
        EXPECT_TRUE(nowUser == merged || nowStaged.has_value())
            << "the staged library is gone and the user's library is not the merged one";
      }
      // No fault means that the merge needed fewer than n calls, so each of its calls has had its
      // turn to fail. This undisturbed run must succeed and use up the staged file, and it ends
      // the mode.
      if (faults == 0) {
        EXPECT_EQ(result, 1);
        EXPECT_EQ(nowUser, merged);
        EXPECT_FALSE(nowStaged.has_value());
        break;
      }
    }
  }
}
