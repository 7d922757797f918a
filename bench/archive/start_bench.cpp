// The file work of one fresh start of the game: each of the 49 images under
// system/ opened through the layer as the kit's loader does (the Windows
// path, relative to the run folder, read whole), then its "_a" mask probed
// (an open that fails); beside the same opens of the exact host names with
// open, read and close. Run once per process, so that nothing is warm in it.
//
//   archive_start_bench <batch|layer|plain|listed> <run folder>
// batch: through the layer inside one load batch, as the game loads them;
// layer: through the layer without a batch; plain: open(2) of the host names;
// listed: plain, after reading once (open, getdents64, close) each folder
// that a lookup without regard to case must read to find that a name is not
// there: every folder above the run folder (for the archive probes) and every
// folder of the images (for the masks).
// Prints the nanoseconds from the first open to the last close.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "files/archive_files.h"
#include "files/filename.h"

namespace {

namespace fs = std::filesystem;

struct Image {
  std::string windows, windowsMask;  // "system\card\dry.bmp", "system\card\dry_a.bmp"
  std::string host, hostMask;        // "system/card/dry.bmp", "system/card/dry_a.bmp"
};

std::string WithMaskSuffix(const std::string& path) {
  const size_t dot = path.rfind('.');
  std::string mask = path;
  mask.insert(dot == std::string::npos ? path.size() : dot, "_a");
  return mask;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "archive_start_bench: %s\n", what.c_str());
  std::exit(1);
}

void ThroughTheLayer(const std::vector<Image>& images, std::vector<char>& buffer) {
  for (const Image& image : images) {
    const KitFileHandle h = ArchiveFileOpen(image.windows.c_str(), 0, 1);
    if (h == 0) Fail("the layer does not open " + image.windows);
    ArchiveFileSeek(h, 0, 2);
    const int64_t size = ArchiveFileTell(h);
    ArchiveFileSeek(h, 0, 0);
    if (size < 0 || static_cast<size_t>(size) > buffer.size() ||
        ArchiveFileRead(buffer.data(), 1, static_cast<size_t>(size), h) !=
            static_cast<size_t>(size)) {
      Fail("the layer does not read " + image.windows);
    }
    ArchiveFileClose(h);
    if (ArchiveFileOpen(image.windowsMask.c_str(), 0, 1) != 0) Fail(image.windowsMask + " exists");
  }
}

void WithOpen(const std::vector<Image>& images, std::vector<char>& buffer) {
  for (const Image& image : images) {
    const int fd = open(image.host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail("no " + image.host);
    while (read(fd, buffer.data(), buffer.size()) > 0) {
    }
    close(fd);
    if (open(image.hostMask.c_str(), O_RDONLY | O_CLOEXEC) >= 0 || errno != ENOENT) {
      Fail(image.hostMask + " exists");
    }
  }
}

// Each folder read whole with the system's own calls, as nothing could do
// with less.
void ListFolders(const std::vector<std::string>& folders) {
  alignas(8) static char entries[32768];
  for (const std::string& folder : folders) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Fail("no folder " + folder);
    while (syscall(SYS_getdents64, fd, entries, sizeof entries) > 0) {
    }
    close(fd);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) Fail("usage: archive_start_bench <batch|layer|plain|listed> <run folder>");
  const std::string mode = argv[1];
  if (mode != "batch" && mode != "layer" && mode != "plain" && mode != "listed") {
    Fail("unknown mode " + mode);
  }
  fs::current_path(argv[2]);
  std::vector<Image> images;
  size_t largest = 0;
  for (const auto& e : fs::recursive_directory_iterator("system")) {
    if (!e.is_regular_file()) continue;
    Image image;
    image.host = e.path().string();
    image.windows = image.host;
    std::replace(image.windows.begin(), image.windows.end(), '/', '\\');
    image.hostMask = WithMaskSuffix(image.host);
    image.windowsMask = WithMaskSuffix(image.windows);
    largest = std::max<size_t>(largest, e.file_size());
    images.push_back(image);
  }
  if (images.size() != 49)
    Fail("system/ holds " + std::to_string(images.size()) + " files, not 49");
  std::set<std::string> folderSet;
  for (fs::path p = fs::current_path(); !p.empty(); p = p.parent_path()) {
    folderSet.insert(p.string());
    if (p == p.root_path()) break;
  }
  for (const Image& image : images)
    folderSet.insert(fs::absolute(image.host).parent_path().string());
  const std::vector<std::string> folders(folderSet.begin(), folderSet.end());
  std::vector<char> buffer(largest + 1);
  InitArchiveAccess();  // as the kit's start does

  const auto start = std::chrono::steady_clock::now();
  if (mode == "plain") {
    WithOpen(images, buffer);
  } else if (mode == "listed") {
    ListFolders(folders);
    WithOpen(images, buffer);
  } else if (mode == "batch") {
    FileLoadBatch batch;
    ThroughTheLayer(images, buffer);
  } else {
    ThroughTheLayer(images, buffer);
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  std::printf("%lld\n", static_cast<long long>(
                            std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()));
  return 0;
}
