/*
 * Builds small packages with the pack writer, opens them through FileSystemPackage and compares
 * every read with the bytes that went in. One package is written for the whole fixture, and each
 * test opens it afresh, takes streams from it and releases them before the package goes. Further
 * tests fix the rules for name hashes and the pad, which writer and reader must share. Hand-made
 * headers then check that a damaged index is refused at open with its reason, and the last test
 * compares the built data package with its staged files.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "engine/io/binary.h"
#include "engine/io/package.h"
#include "testutil.h"
#include "tools/pack/packwriter.h"

using namespace Zarnith;
using namespace iotest;

namespace {

// The package must be written and opened with the same seed, as the pad that scrambles it is
// derived from it.
const uint32_t kSeed = 0x1234567;
// Test processes may run in parallel in one folder.
const std::string kPackage = "test" + std::to_string(getpid()) + ".bin";

struct Content {
  const char* name;
  std::string bytes;
};

// Two buffers and a bit, so reads cross buffer boundaries.
const std::vector<Content>& Contents() {
  // Static, so references to the contents stay valid throughout a test. Other tests rely on the
  // big entry being first, on resources.txt ending inside a string, and on the second count in
  // strings.bin claiming 9 bytes where 4 follow.
  static const std::vector<Content> c = {
      {"data/levels/hex/main.lev", Pattern(2 * kPackageBufferSize + 1000, 1)},
      {"data/empty.txt", ""},
      {"data/resources.txt", "12 -7\n3.5e2 \t\"a\\\"b\" \"x"},
      {"data/comment.txt", "1 ; two\n3"},
      {"data/strings.bin", std::string("\x02\x00\x00\x00hi\x09\x00\x00\x00shor", 14)},
  };
  return c;
}

std::string MakePackage(const char* path, const std::vector<Content>& contents) {
  std::vector<PackFile> files;
  for (size_t i = 0; i < contents.size(); ++i) {
    // The source names derive from the package path, so they are as unique per process as the
    // package itself.
    std::string src = std::string(path) + ".src" + std::to_string(i);
    WriteFile(src, contents[i].bytes);
    files.push_back({contents[i].name, src});
  }
  std::string err = WritePackage(path, files, kPackMultiplier, kSeed);
  // The sources are removed whether or not the write worked. The caller learns the outcome from
  // the returned text, which is empty on success.
  for (const PackFile& f : files) std::remove(f.path.c_str());
  return err;
}

class PackageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(MakePackage(kPackage.c_str(), Contents()), ""); }
  static void TearDownTestSuite() { std::remove(kPackage.c_str()); }
  void SetUp() override {
    pkg_ = FileSystemPackage::TryOpen(kPackage.c_str(), kSeed);
    ASSERT_TRUE(pkg_);
  }

  std::unique_ptr<ReadStream> Open(const char* name) {
    return std::unique_ptr<ReadStream>(pkg_->OpenBinary(name));
  }

  // Has to outlive its streams, since deleting it with one open stops the program. Streams are
  // locals of the test bodies, so they are destroyed before this member.
  std::unique_ptr<FileSystemPackage> pkg_;
};

std::string ByteByByte(ReadStream& s) {
  std::string out(s.GetSize(), '\0');
  for (char& c : out) c = static_cast<char>(s.ReadU8());
  return out;
}

TEST_F(PackageTest, EveryEntryReadsBackByBytesBulkAndPositioned) {
  for (const Content& c : Contents()) {
    std::unique_ptr<ReadStream> s = Open(c.name);
    ASSERT_TRUE(s) << c.name;
    EXPECT_EQ(ByteByByte(*s), c.bytes) << c.name;
    // Ten bytes too many are requested, so Read has to stop at the end of the entry and return the
    // true count.
    std::string bulk(c.bytes.size() + 10, '\0');
    ASSERT_TRUE(s->Seek(0));
    EXPECT_EQ(s->Read(static_cast<uint32_t>(bulk.size()), reinterpret_cast<uint8_t*>(&bulk[0])), c.bytes.size());
    EXPECT_EQ(bulk.substr(0, c.bytes.size()), c.bytes);
    std::string positioned(c.bytes.size(), '\0');
    // The destination has exactly the entry's size, so the huge count must be cut down before
    // anything is copied.
    EXPECT_EQ(s->ReadP(0, 0xFFFFFFFF, reinterpret_cast<uint8_t*>(&positioned[0])), c.bytes.size());
    EXPECT_EQ(positioned, c.bytes);
  }
}

TEST_F(PackageTest, PositionsAcrossTheBuffer) {
  const std::string& big = Contents()[0].bytes;
  std::unique_ptr<ReadStream> s = Open("data/levels/hex/main.lev");
  uint8_t buf[100];
  // Moves the stream into its second buffer, so the seek back to 0 has to bring the first one in
  // again.
  for (size_t i = 0; i < kPackageBufferSize + 5; ++i) s->ReadU8();
  ASSERT_TRUE(s->Seek(0));
  EXPECT_EQ(s->ReadU8(), uint8_t(big[0]));
  // Two of the four bytes come from each side of the boundary, and the next byte read is then at
  // kPackageBufferSize + 2.
  ASSERT_TRUE(s->Seek(kPackageBufferSize - 2));  // bulk read straddling the buffer's end
  EXPECT_EQ(s->Read(4, buf), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), big.substr(kPackageBufferSize - 2, 4));
  EXPECT_EQ(s->ReadU8(), uint8_t(big[kPackageBufferSize + 2]));
  // A positioned read moves the stream too: 3 bytes from 10 leave it at 13.
  EXPECT_EQ(s->ReadP(10, 3, buf), 3u);  // then byte reads continue after the positioned read
  EXPECT_EQ(s->ReadU8(), uint8_t(big[13]));
  const uint32_t size = s->GetSize();
  EXPECT_TRUE(s->Seek(size - 1));
  EXPECT_EQ(s->Read(100, buf), 1u);
  EXPECT_EQ(buf[0], uint8_t(big.back()));
  // The end itself is a valid position and one past it is not. Bulk reads at or past the end give
  // 0 bytes without failing the stream; only a value read does that.
  EXPECT_TRUE(s->Seek(size));
  EXPECT_FALSE(s->Seek(size + 1));
  EXPECT_EQ(s->ReadP(size + 1, 10, buf), 0u);
  EXPECT_EQ(s->ReadP(size, 10, buf), 0u);
  EXPECT_EQ(s->Failure(), nullptr);
  EXPECT_EQ(s->ReadU8(), 0u);  // past the end: the stream fails, and stays failed
  EXPECT_STREQ(s->Failure(), kFailDataEnds);
  ASSERT_TRUE(s->Seek(0));
  EXPECT_EQ(s->ReadU8(), 0u);
}

TEST_F(PackageTest, EmptyEntry) {
  std::unique_ptr<ReadStream> s = Open("data/empty.txt");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->GetSize(), 0u);
  uint8_t b;
  EXPECT_EQ(s->Read(1, &b), 0u);
  // The bulk read above returned 0 without harm, but a value needs its bytes, so this one fails
  // the stream.
  EXPECT_EQ(s->ReadU32(), 0u);
  EXPECT_STREQ(s->Failure(), kFailDataEnds);
}

TEST_F(PackageTest, NamesMatchWhateverTheCaseAndSeparators) {
  // One leading "$" is dropped, letters are lowered, backslashes count as slashes and a run of
  // separators counts as one.
  const char* same[] = {"data/resources.txt", "$data/resources.txt", "DATA\\Resources.TXT",
                        "data//resources.txt", "$data\\\\/resources.txt"};
  for (const char* name : same) {
    std::unique_ptr<ReadStream> s(pkg_->OpenText(name));
    ASSERT_TRUE(s) << name;
    EXPECT_EQ(s->ReadU32(), 12u) << name;
  }
  // A leading slash stays part of the name, and only the first "$" is dropped.
  const char* missing[] = {"data/resources.tx", "/data/resources.txt", "*data/resources.txt",
                           "$$data/resources.txt", ""};
  for (const char* name : missing) {
    EXPECT_EQ(std::unique_ptr<ReadStream>(pkg_->OpenText(name)), nullptr) << name;
    EXPECT_EQ(Open(name), nullptr) << name;
  }
}

TEST_F(PackageTest, TextEntriesUseThePackageGrammar) {
  std::unique_ptr<ReadStream> s(pkg_->OpenText("data/resources.txt"));
  EXPECT_EQ(s->ReadU32(), 12u);
  EXPECT_EQ(s->ReadI32(), -7);
  // The exponent form is accepted: 3.5e2 is 3.5 * 100.
  EXPECT_EQ(s->ReadF32(), 350.0f);
  EXPECT_EQ(s->ReadStr(), "a\"b");
  EXPECT_EQ(s->Failure(), nullptr);
  EXPECT_EQ(s->ReadStr(), "");  // the end inside a string
  EXPECT_STREQ(s->Failure(), kFailDataEnds);
  EXPECT_DEATH(s->GetSize(), Names("!\"not implemented\""));

  std::unique_ptr<ReadStream> c(pkg_->OpenText("data/comment.txt"));
  EXPECT_EQ(c->ReadU32(), 1u);
  // The semicolon is taken as the start of a number and fails the digit check. The failure text is
  // the condition that did not hold.
  EXPECT_EQ(c->ReadU32(), 0u);  // no comments in packages
  EXPECT_STREQ(c->Failure(), "c >= '0' && c <= '9'");
  // Needs a new stream because the first one stays failed. Before a string only characters up to
  // 32 are skipped, and a semicolon is 59.
  std::unique_ptr<ReadStream> q(pkg_->OpenText("data/comment.txt"));
  q->ReadU32();
  EXPECT_EQ(q->ReadStr(), "");
  EXPECT_STREQ(q->Failure(), "c <= 32");

  std::unique_ptr<ReadStream> e(pkg_->OpenText("data/empty.txt"));
  EXPECT_EQ(e->ReadU32(), 0u);
  EXPECT_STREQ(e->Failure(), kFailDataEnds);
}

TEST_F(PackageTest, StringCountIsBoundedByTheEntry) {
  std::unique_ptr<ReadStream> s = Open("data/strings.bin");
  EXPECT_EQ(s->ReadStr(), "hi");
  EXPECT_EQ(s->ReadStr(), "");
  EXPECT_STREQ(s->Failure(), kFailStringPastEnd);
}

// Each thread has its own stream and its own result slot, and the slots are compared only after
// both joins. What the streams share is the package beneath them.
TEST_F(PackageTest, TwoThreadsReadOneEntry) {
  const std::string& big = Contents()[0].bytes;
  std::string results[2];
  std::thread threads[2];
  std::unique_ptr<ReadStream> streams[2] = {Open("data/levels/hex/main.lev"),
                                            Open("data/levels/hex/main.lev")};
  for (int t = 0; t < 2; ++t) {
    threads[t] = std::thread([&, t] {
      for (int round = 0; round < 20; ++round) {
        streams[t]->Seek(0);
        results[t] = ByteByByte(*streams[t]);
        // Leaves the wrong bytes in the slot, so the comparison after the joins fails.
        if (results[t] != big) return;
        uint8_t chunk[777];
        // The last round reads 777 bytes from 19 * 999 = 18981, so the entry must have at least
        // 19758 bytes.
        streams[t]->ReadP(uint32_t(round * 999), sizeof chunk, chunk);
        if (std::string(reinterpret_cast<char*>(chunk), sizeof chunk) != big.substr(round * 999, 777))
          results[t] = "positioned read differs";
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_TRUE(results[0] == big && results[1] == big);
}

TEST_F(PackageTest, WritesOnlyTheUserDirectory) {
  {
    std::unique_ptr<WriteStream> w(pkg_->WriteBinary("*save.dat"));
    ASSERT_TRUE(w);
    w->WriteU32(9);
    EXPECT_TRUE(w->Close());
  }
  std::unique_ptr<ReadStream> r(pkg_->OpenBinary("*save.dat"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->ReadU32(), 9u);
  // The death checks run the call in a child process, so the package here is still usable
  // afterwards.
  EXPECT_DEATH(pkg_->WriteBinary("save.dat"), Names("!\"unsupported operation\""));
  EXPECT_DEATH(pkg_->WriteText("*save.dat"), Names("!\"unsupported operation\""));
  // Starts at 5 so that the 0 below proves the call wrote it. Any name gets this answer, as no
  // file is looked up.
  int64_t t = 5;
  EXPECT_TRUE(pkg_->GetTimeStamp("anything", t));
  EXPECT_EQ(t, 0);
  EXPECT_EQ(pkg_->ResolveRelLink("data/levels/a.lev", "b.lev"), "data/levels/b.lev");
}

TEST_F(PackageTest, DeletingThePackageBeforeItsStreamsStops) {
  std::unique_ptr<ReadStream> s = Open("data/empty.txt");
  // The reset happens only in the child process. Here the stream is released first and the package
  // after it.
  EXPECT_DEATH(pkg_.reset(), Names("open_streams_ == 0"));
}

TEST(PackageName, HashRules) {
  const uint32_t m = 31;
  EXPECT_EQ(GetResourceNameHash("", m), 0u);
  // Works as hash * multiplier + byte from 0. Case and separators are folded before that, so "A/B"
  // and "a\\b" agree, while a leading separator still counts.
  EXPECT_EQ(GetResourceNameHash("ab", m), 97u * 31 + 98);
  EXPECT_EQ(GetResourceNameHash("A/B", m), GetResourceNameHash("a\\\\b", m));
  EXPECT_NE(GetResourceNameHash("/a", m), GetResourceNameHash("a", m));
  // Bytes above 0x7F add negative amounts and are not lowered.
  EXPECT_EQ(GetResourceNameHash("\xC9", m), uint32_t(-55));
  // As a signed byte 0xE9 is -23, so the sum is 3007 - 23 = 2984.
  EXPECT_EQ(GetResourceNameHash("a\xE9", m), 97u * 31 - 23);
}

TEST(PackagePad, IsTheTwisterOutputLowBytes) {
  // 3499211612 and 581869302 are the first two outputs of MT19937 for seed 5489.
  Encrypter pad(5489);
  EXPECT_EQ(pad[0], 3499211612u & 0xFF);
  EXPECT_EQ(pad[1], 581869302u & 0xFF);
  // The pad has a period of 128, which ties each byte's mask to its offset modulo 128.
  EXPECT_EQ(pad[128], pad[0]);
}

TEST(PackWriter, RefusesNamesItCannotServe) {
  WriteFile("one.txt", "1");
  // In turn: a "*" name, which belongs to the user directory; two names that become equal once
  // folded, so one would hide the other; and a source that does not exist. None may leave a
  // package behind.
  const std::vector<std::vector<PackFile>> refused = {
      {{"*profile.dat", "one.txt"}},
      {{"data/a.txt", "one.txt"}, {"DATA\\A.txt", "one.txt"}},
      {{"data/missing.txt", "no-such-file"}},
  };
  for (const auto& files : refused) {
    EXPECT_NE(WritePackage("refused.bin", files, kPackMultiplier, kSeed), "") << files[0].name;
    EXPECT_FALSE(Exists("refused.bin"));
  }
}

// Header and index as bytes: multiplier, count, then (hash, offset, size) triples.
std::string Index(std::vector<uint32_t> words, size_t payload) {
  std::string out;
  for (uint32_t w : words) {
    uint8_t b[4];
    StoreU32(b, w);
    out.append(reinterpret_cast<char*>(b), 4);
  }
  return out + std::string(payload, 'p');
}

struct BadPackage {
  const char* name;
  std::string bytes;
  const char* reason;
};

TEST(CorruptedPackage, IsRefusedAtOpenWithItsReason) {
  // Sizes are chosen to trip careless arithmetic. A count of 0x40000000 times 12 bytes wraps to 0
  // in 32 bits. The entry at 20 with size 5 ends at 25 in a 24-byte file. 0xFFFFFFF0 + 0x20 wraps
  // to 16, which would look inside the file.
  const BadPackage cases[] = {
      {"Empty", "", "damaged: the header is cut short"},
      {"ShortHeader", std::string("\x01\0\0\0\x01\0\0", 7), "damaged: the header is cut short"},
      {"IndexCutShort", Index({31, 2, 1, 32, 0}, 0), "damaged: the index is cut short"},
      {"HugeCount", Index({31, 0x40000000}, 0), "damaged: the index is cut short"},
      {"EntryPastEnd", Index({31, 1, 7, 20, 5}, 4), "damaged: index entry 0 lies outside the file"},
      {"OffsetSizeWrap", Index({31, 1, 7, 0xFFFFFFF0, 0x20}, 4),
       "damaged: index entry 0 lies outside the file"},
  };
  for (const BadPackage& c : cases) {
    WriteFile("bad.bin", c.bytes);
    std::string why;
    EXPECT_EQ(FileSystemPackage::TryOpen("bad.bin", kSeed, &why), nullptr) << c.name;
    EXPECT_EQ(why, c.reason) << c.name;
  }
  std::string why;
  EXPECT_EQ(FileSystemPackage::TryOpen("no-such-package.bin", kSeed, &why), nullptr);
  EXPECT_EQ(why, "cannot be opened (No such file or directory)");
  std::filesystem::create_directory("folder.bin");
  EXPECT_EQ(FileSystemPackage::TryOpen("folder.bin", kSeed, &why), nullptr);
  EXPECT_EQ(why, "is not a file");
  // Header and index take 8 + 2 * 12 = 32 bytes and the payload ends at 36. The second entry
  // starts exactly there with size 0, which is still inside the file.
  WriteFile("good.bin", Index({31, 2, 7, 32, 4, 7, 36, 0}, 4));  // the later duplicate wins
  std::unique_ptr<FileSystemPackage> ok = FileSystemPackage::TryOpen("good.bin", kSeed);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->Index().at(7).size, 0u);
}

TEST(BuiltPackage, ServesEveryStagedFile) {
  const std::string bin = ZN_TEST_BINARY_DIR;
  std::vector<PackFile> files;
  ASSERT_EQ(ReadManifest(bin + "/data.manifest", files), "");
  std::unique_ptr<FileSystemPackage> opened = FileSystemPackage::TryOpen((bin + "/data.bin").c_str(), kPackageSeed);
  ASSERT_TRUE(opened);
  FileSystemPackage& pkg = *opened;
  // The index is keyed by name hash, so equal counts also show that no two staged names collide.
  EXPECT_EQ(pkg.Index().size(), files.size());
  for (const PackFile& f : files) {
    std::unique_ptr<ReadStream> s(pkg.OpenBinary(("$" + f.name).c_str()));
    ASSERT_TRUE(s) << f.name;
    std::string bytes(s->GetSize(), '\0');
    s->Read(s->GetSize(), reinterpret_cast<uint8_t*>(&bytes[0]));
    EXPECT_EQ(bytes, ReadFile(f.path)) << f.name;
  }
}

}  // namespace
