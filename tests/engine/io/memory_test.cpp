/*
 * Checks the in-memory streams and the save container built on top of them. Values are written to
 * a memory or buffer stream and read back or replayed, with the exact bytes compared where the
 * layout matters. The container tests write through a SecureWriter into a memory target, then
 * damage, shorten or mislabel those bytes and expect SecureReader to refuse them. The last test
 * saves to disk, where only a finished container may replace the previous one.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/io/filesystem.h"
#include "engine/io/memorystream.h"
#include "engine/io/package.h"
#include "testutil.h"

using namespace Zarnith;
using namespace iotest;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(Hash, MultipliesAndAdds) {
  const uint8_t abc[] = {'a', 'b', 'c'};
  // The hash starts at 0 and does hash * multiplier + byte for each byte, wrapping at 32 bits. No
  // bytes therefore give 0.
  EXPECT_EQ(GetHash(abc, 3, 7774777), (97u * 7774777u + 98u) * 7774777u + 99u);
  EXPECT_EQ(GetHash(abc, 0, 7774777), 0u);
}

TEST(MemoryStream, ReadsPastTheEndGiveZerosAndFail) {
  MemoryStream m;
  m.WriteU32(5);
  EXPECT_EQ(m.ReadU32(), 5u);
  EXPECT_EQ(m.Failure(), nullptr);
  EXPECT_EQ(m.ReadU32(), 0u);
  EXPECT_TRUE(m.EOS());
  EXPECT_STREQ(m.Failure(), kFailDataEnds);
  // Rewinds and also clears the failure, unlike Seek on the file streams.
  m.ResetReader();
  EXPECT_EQ(m.Failure(), nullptr);
  EXPECT_EQ(m.ReadU32(), 5u);
  uint8_t buf[4];
  EXPECT_EQ(m.Read(4, buf), 0u);
  m.Clear();
  EXPECT_EQ(m.GetSize(), 0u);
  EXPECT_DEATH(m.Seek(0), Names("!\"unsupported method\""));
}

TEST(MemoryStream, RoundTripAndBoundedStrings) {
  MemoryStream m;
  m.WriteU8(7);
  m.WriteI32(-3);
  m.WriteF32(2.5f);
  m.WriteStr("hello");
  m.WriteU32(0xFFFFFFF0);  // a string count far beyond the bytes that follow
  m.WriteU8('z');
  std::unique_ptr<MemoryStream> copy(MemoryStream::FromBuffer(m.Data().data(), m.GetSize()));
  EXPECT_EQ(copy->ReadU8(), 7);
  EXPECT_EQ(copy->ReadI32(), -3);
  EXPECT_EQ(copy->ReadF32(), 2.5f);
  EXPECT_EQ(copy->ReadStr(), "hello");
  EXPECT_EQ(copy->Failure(), nullptr);
  // A memory stream hands over the bytes it has and then fails, where the file stream returns an
  // empty string.
  EXPECT_EQ(copy->ReadStr(), "z");
  EXPECT_TRUE(copy->EOS());
  EXPECT_STREQ(copy->Failure(), kFailStringPastEnd);
}

TEST(BufferStream, ReplaysTaggedValues) {
  BufferStream b;
  b.WriteU8(7);
  b.WriteStr("ab");
  b.WriteF32(1.5f);
  b.WriteI32(-1);
  b.WriteU32(2);
  MemoryStream out;
  EXPECT_EQ(b.TranslateTo(&out), b.Data().size());
  // The replay drops the tags: 1 byte, then 4 + 2 for the string, then three 4-byte values make
  // 19.
  EXPECT_EQ(out.Data(), Bytes(std::string("\x07\x02\0\0\0ab\0\0\xC0\x3F\xFF\xFF\xFF\xFF\x02\0\0\0", 19)));
}

TEST(BufferStream, RawReadsStayInsideTheBuffer) {
  BufferStream b;
  b.WriteStr("abcdef");
  b.WriteU8(1);
  uint32_t pos = 0, v = 0;
  // Position 1 skips the string's one-byte tag and lands on its count, 6.
  EXPECT_TRUE(b.ReadRaw32(pos = 1, v));
  EXPECT_EQ(v, 6u);
  // Only three bytes are left from here, one too few for a 32-bit value.
  EXPECT_FALSE(b.ReadRaw32(pos = uint32_t(b.Data().size()) - 3, v));
}

// The whole save container as file bytes, built through an in-memory target.
std::vector<uint8_t> Container(const std::string& payload, uint32_t tag) {
  MemoryStream target;
  std::unique_ptr<SecureWriter> w(SecureWriter::Open(&target, tag));
  w->WriteStr(payload);
  EXPECT_TRUE(w->Finish());
  return target.Data();
}

SecureReader* OpenContainer(const std::vector<uint8_t>& bytes, uint32_t tag) {
  // The source is destroyed on return while the reader lives on, so Open has to take in everything
  // it needs.
  std::unique_ptr<MemoryStream> src(MemoryStream::FromBuffer(bytes.data(), uint32_t(bytes.size())));
  return SecureReader::Open(src.get(), tag);
}

TEST(SaveContainer, RoundTripsAndScramblesByFileOffset) {
  std::string payload = Pattern(300, 3);
  std::vector<uint8_t> file = Container(payload, 0);
  ASSERT_EQ(file.size(), 8 + 4 + payload.size());
  Encrypter pad(kSaveSeed);
  // The pad repeats every 128 bytes and is counted from the start of the file, so offset 128 uses
  // pad[0] again. Counted from behind the 8-byte header it would be pad[120].
  EXPECT_EQ(file[128] ^ pad[0], uint8_t(payload[128 - 12]));  // payload string bytes start at 12
  std::unique_ptr<SecureReader> r(OpenContainer(file, 0));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->ReadStr(), payload);
  EXPECT_TRUE(r->EOS());
}

TEST(SaveContainer, EmptyPayloadHasZeroHash) {
  MemoryStream target;
  // The tag is 5 so that the zeros checked below cannot be the tag.
  std::unique_ptr<SecureWriter> w(SecureWriter::Open(&target, 5));
  ASSERT_TRUE(w->Finish());
  ASSERT_EQ(target.GetSize(), 8u);
  Encrypter pad(kSaveSeed);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(target.Data()[k] ^ pad[k], 0) << k;
  std::unique_ptr<SecureReader> r(OpenContainer(target.Data(), 5));
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->EOS());
}

TEST(SaveContainer, RefusesDamagedShortAndForeignFiles) {
  std::vector<uint8_t> file = Container("progress", 0);
  EXPECT_EQ(std::unique_ptr<SecureReader>(OpenContainer(file, 1)), nullptr);
  // Flips each bit of header and payload in turn. Bit 13, for instance, is mask 0x20 in byte 1.
  for (size_t bit = 0; bit < file.size() * 8; ++bit) {
    std::vector<uint8_t> flipped = file;
    flipped[bit / 8] ^= uint8_t(1u << (bit % 8));
    EXPECT_EQ(std::unique_ptr<SecureReader>(OpenContainer(flipped, 0)), nullptr) << bit;
  }
  for (size_t n = 0; n < 8; ++n)
    EXPECT_EQ(std::unique_ptr<SecureReader>(OpenContainer({file.begin(), file.begin() + n}, 0)), nullptr) << n;
}

// A source that claims more bytes than it gives.
class ShortSource : public MemoryStream {
 public:
  // The container for "x" has 13 bytes and this reports 17, so Open must compare the count it read
  // with the size it asked for.
  uint32_t GetSize() override { return MemoryStream::GetSize() + 4; }
};

TEST(SaveContainer, ShortReadIsRefused) {
  ShortSource src;
  for (uint8_t b : Container("x", 0)) src.WriteU8(b);
  EXPECT_EQ(std::unique_ptr<SecureReader>(SecureReader::Open(&src, 0)), nullptr);
}

TEST(SaveContainer, OnlyAFinishedSaveReplacesThePreviousOne) {
  FileSystemOS fs;
  auto save = [&](const std::string& payload, bool finish) {
    std::unique_ptr<WriteStream> file(fs.WriteBinary("*profile.dat"));
    std::unique_ptr<SecureWriter> w(SecureWriter::Open(file.get(), 0));
    w->WriteStr(payload);
    // Without Finish the container is dropped and the old save must stay, although a plain writer
    // commits when deleted.
    return finish && w->Finish();
  };
  auto load = [&]() -> std::string {
    std::unique_ptr<ReadStream> file(fs.OpenBinary("*profile.dat"));
    std::unique_ptr<SecureReader> r(file ? SecureReader::Open(file.get(), 0) : nullptr);
    return r ? r->ReadStr() : "(none)";
  };
  EXPECT_TRUE(save("first", true));
  EXPECT_EQ(load(), "first");
  EXPECT_FALSE(save("abandoned", false));
  EXPECT_EQ(load(), "first");
  EXPECT_TRUE(save("second", true));
  EXPECT_EQ(load(), "second");
}

}  // namespace
