/*
 * Runs the disk file system against real files in the working directory and compares what ends up
 * on disk with what each call reports. The prefix cases give every candidate file its own path as
 * content, so the text read back tells which file a name reached. The stream tests fix the byte
 * layout, the limits on string counts and the way a failed stream stays failed. The writer tests
 * run one table of writers through a size limit and a blocked target, where the earlier content
 * has to survive and no temporary file may remain.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <functional>
#include <memory>

#include "engine/io/filesystem.h"
#include "engine/io/memorystream.h"
#include "testutil.h"

using namespace Zarnith;
using namespace iotest;

namespace {

// Which file on disk an operation reaches for a given name ("" when it fails).
struct PrefixCase {
  // Doubles as the folder name and the gtest case name, so it has to be unique and made of
  // letters, digits or underscores.
  const char* name;
  std::function<std::string(FileSystem&)> op;
  // Compared with whatever op returns: the quoted path for reads, the file name for writers,
  // "stat" for time stamps.
  const char* path_reached;
  friend void PrintTo(const PrefixCase& c, std::ostream* os) { *os << c.name; }
};

// Each reading operation reads the file's own name back from it.
std::string OpenTextAt(FileSystem& fs, const char* name) {
  std::unique_ptr<ReadStream> s(fs.OpenText(name));
  // The text reader takes the quoted string as one value and drops the quotes, so the result is
  // the bare path.
  return s ? s->ReadStr() : "";
}
std::string OpenBinaryAt(FileSystem& fs, const char* name) {
  std::unique_ptr<ReadStream> s(fs.OpenBinary(name));
  if (!s) return "";
  std::string text(s->GetSize(), '\0');
  s->Read(s->GetSize(), reinterpret_cast<uint8_t*>(&text[0]));
  // A binary read returns the quotes too, so they are cut off here. For "pfx/x.txt" in quotes the
  // marks sit at 0 and 10, which leaves 9 characters from position 1.
  return text.substr(text.find('"') + 1, text.rfind('"') - text.find('"') - 1);
}
// The file a writer made, when it is there after a successful close.
template <class W>
std::string WrittenAt(W* w, const char* file) {
  // Takes ownership of the writer, which may be null. Close has to run before Exists, because the
  // target only appears once the writer commits.
  std::unique_ptr<W> owned(w);
  return owned && owned->Close() && Exists(file) ? file : "";
}
std::string TimeStampOf(FileSystem& fs, const char* name) {
  // Starting at -1 catches a call that reports success without setting the time.
  int64_t t = -1;
  return fs.GetTimeStamp(name, t) && t > 0 ? "stat" : "";
}

class PrefixTest : public ::testing::TestWithParam<PrefixCase> {
 protected:
  // A folder per case, as cases may run in parallel.
  void SetUp() override {
    dir_ = std::string("pfx_") + GetParam().name;
    mkdir(dir_.c_str(), 0755);
    mkdir((dir_ + "/data").c_str(), 0755);
    // Every candidate file holds its own path as a quoted string.
    for (const char* p : {"data/x.txt", "$data/x.txt", "x.txt", "*x.txt"})
      WriteFile(dir_ + "/" + p, std::string("\"pfx/") + p + "\"");
    // Comes last because the paths above are relative to the parent folder. From here on, the
    // names in the table resolve inside the case's own folder.
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  // Without the way back, the next case in this process would create its folder inside this one.
  void TearDown() override { ASSERT_EQ(chdir(".."), 0); }

  std::string dir_;
};

TEST_P(PrefixTest, ReachesTheExpectedFile) {
  FileSystemOS fs;
  const PrefixCase& c = GetParam();
  std::string got = c.op(fs);
  EXPECT_EQ(got, c.path_reached);
}

// The prefix rules differ by operation. Text reads drop "$" but keep "*", while binary reads drop
// both. Binary writes drop "*" but keep "$", and Delete keeps "*", so x.txt must still exist after
// "*x.txt" is deleted.
INSTANTIATE_TEST_SUITE_P(
    Operations, PrefixTest,
    ::testing::Values(
        PrefixCase{"OpenTextDollar", [](FileSystem& fs) { return OpenTextAt(fs, "$data/x.txt"); }, "pfx/data/x.txt"},
        PrefixCase{"OpenTextStarKept", [](FileSystem& fs) { return OpenTextAt(fs, "*x.txt"); }, "pfx/*x.txt"},
        PrefixCase{"OpenTextPlain", [](FileSystem& fs) { return OpenTextAt(fs, "x.txt"); }, "pfx/x.txt"},
        PrefixCase{"OpenBinaryDollar", [](FileSystem& fs) { return OpenBinaryAt(fs, "$data/x.txt"); }, "pfx/data/x.txt"},
        PrefixCase{"OpenBinaryStar", [](FileSystem& fs) { return OpenBinaryAt(fs, "*x.txt"); }, "pfx/x.txt"},
        PrefixCase{"OpenBinaryMissing", [](FileSystem& fs) { return OpenBinaryAt(fs, "nope"); }, ""},
        PrefixCase{"WriteTextKeepsStar", [](FileSystem& fs) { return WrittenAt(fs.WriteText("*w"), "*w"); }, "*w"},
        PrefixCase{"WriteBinaryStar", [](FileSystem& fs) { return WrittenAt(fs.WriteBinary("*b"), "b"); }, "b"},
        PrefixCase{"WriteBinaryKeepsDollar", [](FileSystem& fs) { return WrittenAt(fs.WriteBinary("$d"), "$d"); }, "$d"},
        PrefixCase{"WriteRawTextKeepsDollar", [](FileSystem& fs) { return WrittenAt(fs.WriteRawText("$r"), "$r"); }, "$r"},
        PrefixCase{"WriteIntoMissingFolder", [](FileSystem& fs) { return WrittenAt(fs.WriteBinary("no/such"), "no/such"); }, ""},
        PrefixCase{"TimeStampDollar", [](FileSystem& fs) { return TimeStampOf(fs, "$data/x.txt"); }, "stat"},
        PrefixCase{"TimeStampStar", [](FileSystem& fs) { return TimeStampOf(fs, "*x.txt"); }, "stat"},
        PrefixCase{"TimeStampMissing", [](FileSystem& fs) { return TimeStampOf(fs, "$nothing"); }, ""},
        PrefixCase{"DeleteKeepsStar", [](FileSystem& fs) { return std::string(fs.Delete("*x.txt") && Exists("x.txt") ? "deleted *x.txt" : ""); }, "deleted *x.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

struct PathCase {
  std::string (*helper)(const std::string&);
  const char* in;
  const char* out;
};

// Both slash kinds separate folders and the last one of either kind decides. The extracted path
// keeps its final separator, so path and file name join back into the full name.
TEST(PathHelpers, Table) {
  const PathCase cases[] = {
      {GetFileNameWithoutPath, "a/b\\c.png", "c.png"},
      {GetFileNameWithoutPath, "c.png", "c.png"},
      {GetFileNameWithoutPath, "a/", ""},
      {ExtractPathFromFullName, "c.png", ""},
      {ExtractPathFromFullName, "a\\b/c.png", "a\\b/"},
  };
  for (const PathCase& c : cases) EXPECT_EQ(c.helper(c.in), c.out) << c.in;
  EXPECT_EQ(RemoveFileExt("x.lev", ".png"), "x.lev");
  EXPECT_EQ(RemoveFileExt("x.lev", ".lev"), "x");
  // The name is shorter than the extension, so the lengths must be compared before the tail is.
  EXPECT_EQ(RemoveFileExt("v", ".lev"), "v");
  FileSystemOS fs;
  EXPECT_EQ(fs.ResolveRelLink("data/levels/a.lev", "b.lev"), "data/levels/b.lev");
  EXPECT_TRUE(fs.ListFiles(".").empty());
}

TEST(BinaryStream, RoundTripsEveryEncoding) {
  FileSystemOS fs;
  {
    std::unique_ptr<WriteStream> w(fs.WriteBinary("rt.bin"));
    w->WriteU8(0xAB);
    w->WriteI32(-2);
    w->WriteU32(0x01020304);
    w->WriteF32(-1.5f);
    // The explicit length keeps the zero byte in the middle, which a plain literal would end at.
    w->WriteStr(std::string("a\0b", 3));
    ASSERT_TRUE(w->Close());
  }
  // Values are stored low byte first without tags or padding: 1 + 4 + 4 + 4 bytes, then a 4-byte
  // count and 3 characters, 20 in all. The literal is split before "a" because the hex escape
  // would otherwise swallow that letter as another digit.
  EXPECT_EQ(ReadFile("rt.bin"), std::string("\xAB\xFE\xFF\xFF\xFF\x04\x03\x02\x01\x00\x00\xC0\xBF"
                                            "\x03\x00\x00\x00" "a\0b", 20));
  std::unique_ptr<ReadStream> r(fs.OpenBinary("rt.bin"));
  EXPECT_EQ(r->GetSize(), 20u);
  EXPECT_EQ(r->ReadU8(), 0xAB);
  EXPECT_EQ(r->GetSize(), 20u);  // leaves the position alone
  EXPECT_EQ(r->ReadI32(), -2);
  EXPECT_EQ(r->ReadU32(), 0x01020304u);
  EXPECT_EQ(r->ReadF32(), -1.5f);
  EXPECT_EQ(r->ReadStr(), std::string("a\0b", 3));
  uint8_t buf[64];
  EXPECT_TRUE(r->Seek(1));
  EXPECT_EQ(r->Read(64, buf), 19u);  // bulk reads take what there is
  EXPECT_EQ(r->Failure(), nullptr);
  EXPECT_EQ(r->ReadU8(), 0u);  // a value past the end fails the stream, for good
  EXPECT_STREQ(r->Failure(), kFailDataEnds);
  // The seek succeeds but does not clear the failure: the four bytes at offset 1 hold -2, yet the
  // read gives 0.
  EXPECT_TRUE(r->Seek(1));
  EXPECT_EQ(r->ReadI32(), 0);
}

// A block written in one piece gives the file what the same bytes give written one by one:
// the binary writer takes it whole, the text writer byte by byte as it always did.
TEST(Writers, BlocksWriteAsTheirBytesOneByOne) {
  std::string bytes;
  // The largest product, 69999 * 7919 = 554322081, still fits a 32-bit int.
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>((i * 7919) >> 3);
  const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
  FileSystemOS fs;
  for (bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    for (const char* name : {"block.out", "bytes.out"}) {
      std::unique_ptr<WriteStream> w(binary ? fs.WriteBinary(name) : fs.WriteText(name));
      // Values before and after the block show that it lands in order with ordinary writes, and
      // the empty block must add nothing.
      w->WriteU32(7);
      if (std::string(name) == "block.out") {
        w->WriteBytes(data, bytes.size());
        w->WriteBytes(data, 0);
      } else {
        for (char c : bytes) w->WriteU8(static_cast<uint8_t>(c));
      }
      w->WriteStr("end");
      ASSERT_TRUE(w->Close());
    }
    EXPECT_EQ(ReadFile("block.out"), ReadFile("bytes.out"));
    // Guards against two equal but empty or truncated files passing the comparison.
    EXPECT_GT(ReadFile("block.out").size(), bytes.size());
  }
}

struct StrCountCase {
  uint32_t count;
  uint32_t bytes_present;
  const char* failure;
};

TEST(BinaryStream, StringCountIsBounded) {
  // The count must be checked against the bytes left, without overflow. For 0xFFFFFFFF, an end
  // computed as 4 + count would wrap to 3 in 32 bits and seem to fit the 8-byte file.
  const StrCountCase cases[] = {
      {1000000, 1000000, nullptr},
      {3000001, 3000001, nullptr},  // a large level's polyline
      {10, 9, kFailStringPastEnd},
      {0xFFFFFFFF, 4, kFailStringPastEnd},
      {7, 0, kFailStringPastEnd},
  };
  FileSystemOS fs;
  for (const StrCountCase& c : cases) {
    std::string bytes(4, '\0');
    // Builds the count low byte first, so 10 becomes 0A 00 00 00.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(c.count >> (8 * i));
    WriteFile("str.bin", bytes + std::string(c.bytes_present, 'z'));
    std::unique_ptr<ReadStream> r(fs.OpenBinary("str.bin"));
    EXPECT_EQ(r->ReadStr().size(), c.failure ? 0u : c.count) << c.count;
    if (c.failure)
      EXPECT_STREQ(r->Failure(), c.failure) << c.count;
    else
      EXPECT_EQ(r->Failure(), nullptr) << c.count;
  }
}

TEST(Writers, UnclosedWriterCommitsOnDeleteAndReplacesOnlyWhole) {
  FileSystemOS fs;
  WriteFile("w.bin", "old");
  std::unique_ptr<WriteStream> w(fs.WriteBinary("w.bin"));
  w->WriteU8('n');
  EXPECT_EQ(ReadFile("w.bin"), "old");  // nothing replaced while writing
  // Deleting a writer that was never closed still commits its bytes.
  w.reset();
  EXPECT_EQ(ReadFile("w.bin"), "n");
  EXPECT_FALSE(Exists("w.bin.tmp"));
}

// Each writer puts n bytes into the named file and reports its close.
struct WriterCase {
  const char* name;
  bool (*write)(FileSystem& fs, const char* file, size_t n);
};

// The lambdas capture nothing, so they convert to plain function pointers. Each returns the result
// of the final commit, which the tests below rely on.
const WriterCase kWriters[] = {
    {"binary", [](FileSystem& fs, const char* file, size_t n) {
       std::unique_ptr<WriteStream> w(fs.WriteBinary(file));
       for (size_t i = 0; i < n; ++i) w->WriteU8(uint8_t(i));
       return w->Close();
     }},
    {"text", [](FileSystem& fs, const char* file, size_t n) {
       std::unique_ptr<WriteStream> w(fs.WriteText(file));
       // A number in text needs a digit and something to part it from the next, so half as many
       // calls suffice.
       for (size_t i = 0; i < n / 2; ++i) w->WriteU8(7);
       return w->Close();
     }},
    {"raw text", [](FileSystem& fs, const char* file, size_t n) {
       std::unique_ptr<RawTextWriter> w(fs.WriteRawText(file));
       w->Write(std::string(n, 'r').c_str());
       return w->Close();
     }},
    {"save container", [](FileSystem& fs, const char* file, size_t n) {
       std::unique_ptr<WriteStream> target(fs.WriteBinary(file));
       // The container writes into target and is declared after it, so it is destroyed first.
       std::unique_ptr<SecureWriter> w(SecureWriter::Open(target.get(), 0));
       w->WriteStr(std::string(n, 's'));
       return w->Finish();
     }},
};

// Passing RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the signal ignored,
// the write returns an error that the writer can report.
TEST(Writers, FullDiskIsReportedAndKeepsThePreviousFile) {
  // A file size limit makes writes fail as a full disk would.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  FileSystemOS fs;
  for (const WriterCase& c : kWriters) {
    WriteFile("full.dat", "old");
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so a process without privileges can
    // raise the soft one again.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool closed = c.write(fs, "full.dat", 100000);
    // The limit is lifted before any expectation runs, as it holds for the whole process and would
    // also hit the test's own output files.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_FALSE(closed) << c.name;
    EXPECT_EQ(ReadFile("full.dat"), "old") << c.name;
    EXPECT_FALSE(Exists("full.dat.tmp")) << c.name;
    EXPECT_TRUE(c.write(fs, "full.dat", 100000)) << c.name;  // the same write fits without it
  }
}

// A finished file cannot be renamed over a folder, so the failure comes at the commit, after all
// bytes were written. The temporary file must go and the folder must stay.
TEST(Writers, ReplacingAFolderFails) {
  mkdir("folder.dat", 0755);
  FileSystemOS fs;
  for (const WriterCase& c : kWriters) {
    EXPECT_FALSE(c.write(fs, "folder.dat", 10)) << c.name;
    EXPECT_FALSE(Exists("folder.dat.tmp")) << c.name;
  }
  struct stat st;
  ASSERT_EQ(stat("folder.dat", &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // A null target gives a null container, so a failed WriteBinary can be passed straight on.
  EXPECT_EQ(SecureWriter::Open(nullptr, 0), nullptr);
}

}  // namespace
