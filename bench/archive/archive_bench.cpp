// The archive layer against plain files. For three sets of files (the 49
// bitmaps, 1,000 and 10,000 files in nested folders) it opens every file
// through the layer with no archive on the way (the default run folder),
// directly with fopen (the floor), and from a .DXA; once opened and closed
// only, and once read whole the way the kit's loaders read. And the byte
// inversion against memcpy over the same bytes in memory. Each side of a
// comparison runs in the same iteration as the other, in alternating order.
//
//   archive_bench [--images=<system folder>] [Google Benchmark flags]
// With --images the 49 bitmaps are the game's own (copied from that folder);
// without it, files of the same sizes are made.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/archive_files.h"
#include "files/archive_reader.h"
#include "files/tests/dxa_writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string imagesFolder;  // --images

struct FileSet {
  std::vector<std::string> windowsPaths;  // as the game passes them: "system\card\dry.bmp"
  std::vector<std::string> hostPaths;     // the same, relative to the current directory
  std::vector<DxaItem> items;             // the same below the top folder, for the archive
  std::string top;                        // "system" or "data"
  size_t largest = 0;
};

void Add(FileSet& set, const std::string& below, std::string bytes) {
  std::string host = set.top + "/" + below;
  std::string windows = host;
  std::replace(windows.begin(), windows.end(), '/', '\\');
  std::string inner = below;
  std::replace(inner.begin(), inner.end(), '/', '\\');
  set.largest = std::max(set.largest, bytes.size());
  set.windowsPaths.push_back(windows);
  set.hostPaths.push_back(host);
  set.items.push_back({inner, std::move(bytes)});
}

std::string Pattern(size_t size, int seed) {
  std::string bytes(size, '\0');
  for (size_t k = 0; k < size; ++k) bytes[k] = static_cast<char>((k * 31 + seed) & 0xFF);
  return bytes;
}

size_t BmpSize(int width, int height) {
  return 54 + size_t((width * 3 + 3) / 4 * 4) * height;
}

FileSet ImageSet() {
  FileSet set;
  set.top = "system";
  if (!imagesFolder.empty() && fs::is_directory(imagesFolder)) {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(imagesFolder)) {
      if (e.is_regular_file()) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
      std::string bytes(fs::file_size(p), '\0');
      FILE* f = std::fopen(p.c_str(), "rb");
      if (!f || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
      std::fclose(f);
      Add(set, fs::relative(p, imagesFolder).string(), std::move(bytes));
    }
    return set;
  }
  // Sizes like the game's art: tiles 64x48, cards 44x64, icons and cursors 32x32.
  const char* folders[] = {"mt", "des", "wat", "tre", "fal", "wet", "fore", "vil", "tow", "cit"};
  for (int i = 0; i < 49; ++i) {
    if (i < 17) {
      Add(set, i < 10 ? std::string(folders[i]) + "/0.bmp" : "cal/c" + std::to_string(i) + ".bmp",
          Pattern(BmpSize(64, 48), i));
    } else if (i < 33) {
      Add(set, "card/c" + std::to_string(i) + ".bmp", Pattern(BmpSize(44, 64), i));
    } else {
      Add(set, (i < 43 ? "att/a" : "cur/u") + std::to_string(i) + ".bmp",
          Pattern(BmpSize(32, 32), i));
    }
  }
  return set;
}

// count files in folders data/dNN/sNN, perFolder in each.
FileSet NestedSet(int count, int perFolder) {
  FileSet set;
  set.top = "data";
  for (int i = 0; i < count; ++i) {
    const int folder = i / perFolder;
    std::string below = "d";
    below.append(std::to_string(folder / 10)).append("/s").append(std::to_string(folder % 10));
    below.append("/f").append(std::to_string(i)).append(".bin");
    Add(set, below, Pattern(2048, i));
  }
  return set;
}

// The set twice under one drive C:, as plain folders (C:\PLAIN\GAME\<top>\...)
// and as an archive (C:\ARCH\GAME\<TOP>.DXA), each GAME folder the current
// directory of its passes.
struct Workspace {
  fs::path root;
  FileSet set;
  explicit Workspace(FileSet files) : set(std::move(files)) {
    char pattern[] = "/tmp/archive_bench_XXXXXX";
    root = mkdtemp(pattern);
    for (size_t i = 0; i < set.items.size(); ++i) {
      const fs::path p = root / "PLAIN" / "GAME" / set.hostPaths[i];
      fs::create_directories(p.parent_path());
      if (!WriteBytes(p.string(), set.items[i].bytes)) std::abort();
    }
    std::string archive = set.top;
    std::transform(archive.begin(), archive.end(), archive.begin(), ::toupper);
    fs::create_directories(root / "ARCH" / "GAME");
    if (!WriteDxa((root / "ARCH" / "GAME" / (archive + ".DXA")).string(), set.items)) std::abort();
    ResetDriveTable();
    MapDrive('C', root.c_str());
    InitArchiveAccess();
  }
  ~Workspace() {
    CloseAllArchiveAccess();
    fs::current_path("/");
    fs::remove_all(root);
    ResetDriveTable();
  }
  void Plain() { fs::current_path(root / "PLAIN" / "GAME"); }
  void Archive() { fs::current_path(root / "ARCH" / "GAME"); }
};

// One pass over every file; each gives the bytes it saw so that nothing is dropped.
size_t OpenThroughLayer(const FileSet& set, std::vector<char>&) {
  size_t opened = 0;
  for (const std::string& path : set.windowsPaths) {
    const KitFileHandle h = ArchiveFileOpen(path.c_str(), 0, 1);
    if (h == 0) std::abort();
    ArchiveFileClose(h);
    ++opened;
  }
  return opened;
}

size_t OpenWithFopen(const FileSet& set, std::vector<char>&) {
  size_t opened = 0;
  for (const std::string& path : set.hostPaths) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) std::abort();
    std::fclose(f);
    ++opened;
  }
  return opened;
}

// As the kit's loaders do: the size by a seek to the end, then the whole file.
size_t LoadThroughLayer(const FileSet& set, std::vector<char>& buffer) {
  size_t total = 0;
  for (const std::string& path : set.windowsPaths) {
    const KitFileHandle h = ArchiveFileOpen(path.c_str(), 0, 1);
    if (h == 0) std::abort();
    ArchiveFileSeek(h, 0, 2);
    const int64_t size = ArchiveFileTell(h);
    ArchiveFileSeek(h, 0, 0);
    total += ArchiveFileRead(buffer.data(), 1, static_cast<size_t>(size), h);
    ArchiveFileClose(h);
  }
  return total;
}

size_t LoadWithFopen(const FileSet& set, std::vector<char>& buffer) {
  size_t total = 0;
  for (const std::string& path : set.hostPaths) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) std::abort();
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    total += std::fread(buffer.data(), 1, static_cast<size_t>(size), f);
    std::fclose(f);
  }
  return total;
}

using Pass = size_t (*)(const FileSet&, std::vector<char>&);

Clock::duration Timed(Pass pass, const FileSet& set, std::vector<char>& buffer) {
  const auto t0 = Clock::now();
  benchmark::DoNotOptimize(pass(set, buffer));
  return Clock::now() - t0;
}

// Counters in ns per file: layer (no archive), fopen, dxa, and layer / fopen.
void CompareOpens(benchmark::State& state, FileSet files, Pass layerPass, Pass fopenPass) {
  Workspace ws(std::move(files));
  std::vector<char> buffer(ws.set.largest + 1);
  ws.Plain();
  const Clock::duration firstLayer = Timed(layerPass, ws.set, buffer);  // folders read here
  ws.Archive();
  const Clock::duration firstArchive = Timed(layerPass, ws.set, buffer);  // the archive loaded
  Clock::duration layer{}, plain{}, archive{};
  bool layerFirst = true;
  for (auto _ : state) {
    ws.Plain();
    if (layerFirst) {
      layer += Timed(layerPass, ws.set, buffer);
      plain += Timed(fopenPass, ws.set, buffer);
    } else {
      plain += Timed(fopenPass, ws.set, buffer);
      layer += Timed(layerPass, ws.set, buffer);
    }
    layerFirst = !layerFirst;
    ws.Archive();
    archive += Timed(layerPass, ws.set, buffer);
  }
  using ns = std::chrono::duration<double, std::nano>;
  const double opens = double(state.iterations()) * double(ws.set.windowsPaths.size());
  state.counters["files"] = double(ws.set.windowsPaths.size());
  state.counters["layer_ns"] = ns(layer).count() / opens;
  state.counters["fopen_ns"] = ns(plain).count() / opens;
  state.counters["dxa_ns"] = ns(archive).count() / opens;
  state.counters["layer_over_fopen"] = ns(layer).count() / ns(plain).count();
  state.counters["first_layer_ns"] = ns(firstLayer).count() / double(ws.set.windowsPaths.size());
  state.counters["first_dxa_ns"] = ns(firstArchive).count() / double(ws.set.windowsPaths.size());
}

void BM_Open_49Images(benchmark::State& s) {
  CompareOpens(s, ImageSet(), OpenThroughLayer, OpenWithFopen);
}
void BM_Open_1000Files(benchmark::State& s) {
  CompareOpens(s, NestedSet(1000, 10), OpenThroughLayer, OpenWithFopen);
}
void BM_Open_10000Files(benchmark::State& s) {
  CompareOpens(s, NestedSet(10000, 100), OpenThroughLayer, OpenWithFopen);
}
void BM_Load_49Images(benchmark::State& s) {
  CompareOpens(s, ImageSet(), LoadThroughLayer, LoadWithFopen);
}
void BM_Load_1000Files(benchmark::State& s) {
  CompareOpens(s, NestedSet(1000, 10), LoadThroughLayer, LoadWithFopen);
}
void BM_Load_10000Files(benchmark::State& s) {
  CompareOpens(s, NestedSet(10000, 100), LoadThroughLayer, LoadWithFopen);
}
BENCHMARK(BM_Open_49Images)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open_1000Files)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open_10000Files)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_49Images)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_1000Files)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_10000Files)->Unit(benchmark::kMillisecond);

// The inversion in place and memcpy out of the same buffer, both over the
// same n bytes in memory, 16 times per timing so the clock costs nothing.
void BM_InvertAgainstMemcpy(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  const std::string pattern = Pattern(size, 7);
  std::vector<char> bytes(pattern.begin(), pattern.end());
  std::vector<char> copy(size, 1);
  constexpr int Rounds = 16;
  Clock::duration invertTime{}, memcpyTime{};
  bool invertFirst = true;
  auto invert = [&] {
    const auto t0 = Clock::now();
    for (int r = 0; r < Rounds; ++r) {
      InvertBytes(bytes.data(), size);
      benchmark::ClobberMemory();
    }
    invertTime += Clock::now() - t0;
  };
  auto copyOut = [&] {
    const auto t0 = Clock::now();
    for (int r = 0; r < Rounds; ++r) {
      std::memcpy(copy.data(), bytes.data(), size);
      benchmark::ClobberMemory();
    }
    memcpyTime += Clock::now() - t0;
  };
  for (auto _ : state) {
    benchmark::DoNotOptimize(bytes.data());
    benchmark::DoNotOptimize(copy.data());
    if (invertFirst) {
      invert();
      copyOut();
    } else {
      copyOut();
      invert();
    }
    invertFirst = !invertFirst;
  }
  benchmark::DoNotOptimize(bytes[size / 2] + copy[size / 3]);
  using sec = std::chrono::duration<double>;
  const double gb = double(size) * Rounds * double(state.iterations()) / 1e9;
  state.counters["invert_GBps"] = gb / sec(invertTime).count();
  state.counters["memcpy_GBps"] = gb / sec(memcpyTime).count();
  state.counters["invert_over_memcpy"] = sec(memcpyTime).count() / sec(invertTime).count();
}
BENCHMARK(BM_InvertAgainstMemcpy)->Arg(64 << 10)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--images=", 9) == 0) {
      imagesFolder = argv[i] + 9;
    } else {
      rest.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
