// The archive layer against plain files: opening and reading 49 bitmap-sized
// files from SYSTEM.DXA and from a plain folder, and ReadInverted against
// memcpy. Each comparison runs both sides in one run and reports the ratio.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_files.h"
#include "archive/archive_reader.h"
#include "archive/tests/dxa_writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int FileCount = 49;

// Relative paths and sizes like the game's art: tiles 64x48, cards 44x64,
// icons and cursors 32x32, 24-bit BMPs with rows padded to 4 bytes.
struct BitmapSet {
  std::vector<std::string> paths;  // "system\..." as the game passes them
  std::vector<DxaItem> items;      // the same files relative to system\ (for the archive)
};

size_t BmpSize(int width, int height) {
  return 54 + size_t((width * 3 + 3) / 4 * 4) * height;
}

BitmapSet MakeBitmaps() {
  BitmapSet set;
  const char* folders[] = {"mt", "des", "wat", "tre", "fal", "wet", "fore", "vil", "tow", "cit"};
  for (int i = 0; i < FileCount; ++i) {
    std::string relative;
    size_t size;
    if (i < 17) {
      relative =
          i < 10 ? std::string(folders[i]) + "\\0.bmp" : "cal\\c" + std::to_string(i) + ".bmp";
      size = BmpSize(64, 48);
    } else if (i < 33) {
      relative = "card\\c" + std::to_string(i) + ".bmp";
      size = BmpSize(44, 64);
    } else {
      relative = (i < 43 ? "att\\a" : "cur\\u") + std::to_string(i) + ".bmp";
      size = BmpSize(i < 43 ? 32 : 64, 32);
    }
    std::string bytes(size, '\0');
    for (size_t k = 0; k < size; ++k) bytes[k] = static_cast<char>((k * 31 + i) & 0xFF);
    set.paths.push_back("system\\" + relative);
    set.items.push_back({relative, bytes});
  }
  return set;
}

struct Workspace {
  fs::path root;
  BitmapSet bitmaps;
  Workspace() {
    char pattern[] = "/tmp/archive_bench_XXXXXX";
    root = mkdtemp(pattern);
    bitmaps = MakeBitmaps();
    for (const DxaItem& item : bitmaps.items) {
      std::string host = item.path;
      std::replace(host.begin(), host.end(), '\\', '/');
      const fs::path p = root / "PLAIN" / "system" / host;
      fs::create_directories(p.parent_path());
      WriteBytes(p.string(), item.bytes);
    }
    fs::create_directories(root / "ARCH");
    WriteDxa((root / "ARCH" / "SYSTEM.DXA").string(), bitmaps.items);
    ResetDriveTable();
    MapDrive('C', root.c_str());
  }
  ~Workspace() {
    fs::current_path("/");
    fs::remove_all(root);
  }
};

// Opens, sizes and reads each file the way the kit's loaders do.
size_t LoadAll(const FileFunctionTable& table, const std::vector<std::string>& paths,
               std::vector<char>& buffer) {
  size_t total = 0;
  for (const std::string& path : paths) {
    const KitFileHandle h = table.open(path.c_str(), 0, 1);
    if (h == 0) std::abort();
    table.seek(h, 0, 2);
    const int64_t size = table.tell(h);
    table.seek(h, 0, 0);
    total += table.read(buffer.data(), 1, static_cast<size_t>(size), h);
    table.close(h);
  }
  return total;
}

void BM_Open49FromArchiveAgainstPlainFolder(benchmark::State& state) {
  Workspace ws;
  InitArchiveAccess();
  std::vector<char> buffer(1 << 16);
  Clock::duration archiveTime{}, plainTime{}, plainThroughLayerTime{};
  for (auto _ : state) {
    fs::current_path(ws.root / "ARCH");
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(LoadAll(ArchiveFileFunctions(), ws.bitmaps.paths, buffer));
    auto t1 = Clock::now();
    fs::current_path(ws.root / "PLAIN");
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(LoadAll(PlainFileFunctions(), ws.bitmaps.paths, buffer));
    auto t3 = Clock::now();
    benchmark::DoNotOptimize(LoadAll(ArchiveFileFunctions(), ws.bitmaps.paths, buffer));
    auto t4 = Clock::now();
    archiveTime += t1 - t0;
    plainTime += t3 - t2;
    plainThroughLayerTime += t4 - t3;
  }
  const double n = static_cast<double>(state.iterations());
  using us = std::chrono::duration<double, std::micro>;
  state.counters["archive_us"] = us(archiveTime).count() / n;
  state.counters["plain_us"] = us(plainTime).count() / n;
  state.counters["plain_via_layer_us"] = us(plainThroughLayerTime).count() / n;
  state.counters["archive_over_plain"] = us(archiveTime).count() / us(plainTime).count();
  CloseAllArchiveAccess();
}
BENCHMARK(BM_Open49FromArchiveAgainstPlainFolder)->Unit(benchmark::kMicrosecond);

void BM_ReadInvertedAgainstMemcpy(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  char pattern[] = "/tmp/archive_bench_XXXXXX";
  const fs::path root = mkdtemp(pattern);
  std::string bytes(size, '\0');
  for (size_t k = 0; k < size; ++k) bytes[k] = static_cast<char>(k * 13);
  WriteBytes((root / "big.bin").string(), bytes);
  ResetDriveTable();
  MapDrive('C', root.c_str());
  PlainFileRecord* file = PlainFileOpen("C:\\big.bin", 0, 1);
  if (!file) std::abort();
  std::vector<char> source(bytes.begin(), bytes.end()), target(size), copy(size);
  Clock::duration invertedTime{}, memcpyTime{};
  for (auto _ : state) {
    PlainFileSeek(file, 0, 0);
    auto t0 = Clock::now();
    ReadInverted(file, size, target.data());
    benchmark::ClobberMemory();
    auto t1 = Clock::now();
    std::memcpy(copy.data(), source.data(), size);
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    invertedTime += t1 - t0;
    memcpyTime += t2 - t1;
  }
  PlainFileClose(file);
  fs::remove_all(root);
  using sec = std::chrono::duration<double>;
  const double gb = static_cast<double>(size) * static_cast<double>(state.iterations()) / 1e9;
  state.counters["read_inverted_GBps"] = gb / sec(invertedTime).count();
  state.counters["memcpy_GBps"] = gb / sec(memcpyTime).count();
  state.counters["inverted_over_memcpy_throughput"] =
      sec(memcpyTime).count() / sec(invertedTime).count();
  state.SetBytesProcessed(static_cast<int64_t>(size) * state.iterations());
}
BENCHMARK(BM_ReadInvertedAgainstMemcpy)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

void BM_InvertBytes(benchmark::State& state) {
  std::vector<char> buffer(static_cast<size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    InvertBytes(buffer.data(), buffer.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(buffer.size()) * state.iterations());
}
BENCHMARK(BM_InvertBytes)->Arg(64 << 10)->Arg(16 << 20);

}  // namespace

BENCHMARK_MAIN();
