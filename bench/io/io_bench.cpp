// Text token parsing and package entry reading, beside a plain fread of the same bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/filesystem.h"
#include "engine/io/package.h"
#include "tools/pack/packwriter.h"

using namespace Zarnith;

namespace {

constexpr int kGroups = 40000;  // each: an int, a u32, a float and a short string

// Scratch inputs shared by the benchmarks: a token text, a binary blob and a package holding both.
// The process id in the folder name keeps parallel runs apart.
struct Files {
  // Must stay the first member, since the three paths below are built from it in declaration
  // order.
  std::string dir = "/tmp/bench_io_" + std::to_string(getpid());
  std::string text = dir + "/tokens.txt";
  std::string blob = dir + "/blob.bin";
  std::string package = dir + "/data.bin";
  size_t text_size = 0, blob_size = 4u << 20;

  Files() {
    std::string cmd = "mkdir -p " + dir;
    if (std::system(cmd.c_str()) != 0) std::abort();
    FileSystemOS fs;
    std::unique_ptr<WriteStream> w(fs.WriteText(text.c_str()));
    for (int i = 0; i < kGroups; ++i) {
      // Signs and lengths vary: the values run from -5000 to 1474963, negative for the first 136
      // groups.
      w->WriteI32(i * 37 - 5000);
      // The product wraps modulo 2^32, which scatters the values over the whole unsigned range.
      w->WriteU32(uint32_t(i) * 2654435761u);
      w->WriteF32(float(i) * 0.37f - 11.0f);
      w->WriteStr("name_" + std::to_string(i));
    }
    // Closed here because the packing and the size measurement below read this file while the
    // writer object still exists.
    w->Close();
    std::vector<char> bytes(blob_size);
    // 131 is odd, so each run of 256 bytes holds every byte value once.
    for (size_t i = 0; i < blob_size; ++i) bytes[i] = char(i * 131);
    FILE* f = std::fopen(blob.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    // The entry names and the seed must match those the package benchmarks open with.
    WritePackage(package, {{"data/tokens.txt", text}, {"data/blob.bin", blob}}, kPackMultiplier,
                 kPackageSeed);
    // Token lengths vary, so the size for the throughput figures is measured from the finished
    // file.
    f = std::fopen(text.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    text_size = size_t(std::ftell(f));
    std::fclose(f);
  }
  // The files go first, as rmdir removes only an empty folder.
  ~Files() { std::remove(text.c_str()), std::remove(blob.c_str()), std::remove(package.c_str()), rmdir(dir.c_str()); }
};

// The files are made on the first call and deleted when the program exits.
const Files& Data() {
  static Files files;
  return files;
}

// Reads in the same order and number as the Files constructor writes; a change to one needs the
// same change in the other.
void ParseTokens(ReadStream& s) {
  for (int i = 0; i < kGroups; ++i) {
    benchmark::DoNotOptimize(s.ReadI32());
    benchmark::DoNotOptimize(s.ReadU32());
    benchmark::DoNotOptimize(s.ReadF32());
    benchmark::DoNotOptimize(s.ReadStr());
  }
}

void BM_TextTokensDirectory(benchmark::State& state) {
  FileSystemOS fs;
  for (auto _ : state) {
    std::unique_ptr<ReadStream> s(fs.OpenText(Data().text.c_str()));
    ParseTokens(*s);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Data().text_size));
}
BENCHMARK(BM_TextTokensDirectory);

void BM_TextTokensPackage(benchmark::State& state) {
  // Opened once outside the loop, so an iteration pays for opening the entry but not the package.
  std::unique_ptr<FileSystemPackage> pkg = FileSystemPackage::TryOpen(Data().package.c_str(), kPackageSeed);
  for (auto _ : state) {
    std::unique_ptr<ReadStream> s(pkg->OpenText("data/tokens.txt"));
    ParseTokens(*s);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Data().text_size));
}
BENCHMARK(BM_TextTokensPackage);

// Argument 0: the binary blob the package benchmarks read; 1: the token text.
void BM_PlainFread(benchmark::State& state) {
  const bool text = state.range(0) == 1;
  const std::string& path = text ? Data().text : Data().blob;
  // The same buffer size as the bulk package read, so the two differ in the reading path and not
  // in the request size.
  std::vector<uint8_t> buf(kPackageBufferSize);
  for (auto _ : state) {
    // A short read ends the loop below; a file that is an exact multiple of the buffer takes one
    // more read, of 0 bytes.
    FILE* f = std::fopen(path.c_str(), "rb");
    while (std::fread(buf.data(), 1, buf.size(), f) == buf.size()) benchmark::DoNotOptimize(buf.data());
    std::fclose(f);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text ? Data().text_size : Data().blob_size));
}
BENCHMARK(BM_PlainFread)->Arg(0)->Arg(1);

void BM_PackageEntryBulkRead(benchmark::State& state) {
  std::unique_ptr<FileSystemPackage> pkg = FileSystemPackage::TryOpen(Data().package.c_str(), kPackageSeed);
  std::vector<uint8_t> buf(kPackageBufferSize);
  for (auto _ : state) {
    std::unique_ptr<ReadStream> s(pkg->OpenBinary("data/blob.bin"));
    while (s->Read(uint32_t(buf.size()), buf.data()) == buf.size()) benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Data().blob_size));
}
BENCHMARK(BM_PackageEntryBulkRead);

// The same blob as the bulk read but with one call per byte, 4194304 in all, which shows the cost
// of the call itself.
void BM_PackageEntryBytes(benchmark::State& state) {
  std::unique_ptr<FileSystemPackage> pkg = FileSystemPackage::TryOpen(Data().package.c_str(), kPackageSeed);
  for (auto _ : state) {
    std::unique_ptr<ReadStream> s(pkg->OpenBinary("data/blob.bin"));
    // The sum makes use of every byte read. It comes to 16384 runs of 32640, or 534773760, which
    // fits in 32 bits.
    uint32_t sum = 0;
    for (uint32_t i = 0, n = s->GetSize(); i < n; ++i) sum += s->ReadU8();
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Data().blob_size));
}
BENCHMARK(BM_PackageEntryBytes);

}  // namespace
