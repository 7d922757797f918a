// Feeds arbitrary bytes to LoadImageFile as system\f.bmp, read through the
// file table that StartKit binds (headless backend). Every load ends, either
// with an image whose pixels its bytes can give, or with -1 and the kit's log
// line for a file it cannot read. A quarter of the inputs are also their own
// alpha mask, so that the mask's path runs too.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/files.h"
#include "kit/headless.h"
#include "kit/internal.h"
#include "kit/kit.h"

namespace {

// "グラフィックファイル system\f.bmp を読み込めません" in Shift-JIS.
const char UnreadableLine[] =
    "\x83\x4f\x83\x89\x83\x74\x83\x42\x83\x62\x83\x4e\x83\x74\x83\x40\x83\x43\x83\x8b"
    " system\\f.bmp \x82\xf0\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\n";

std::string folder;

bool WriteFile(const char* name, const uint8_t* data, size_t size) {
  FILE* file = std::fopen((folder + "/system/" + name).c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

std::string ReadLog() {
  std::string text;
  if (FILE* file = std::fopen((folder + "/AppLog.txt").c_str(), "rb")) {
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
    std::fclose(file);
  }
  return text;
}

// The most pixels a sound file of that form and size can hold.
uint64_t MostPixels(const uint8_t* data, size_t size) {
  uint64_t perByte = 8;  // bitmap rows of one bit a pixel
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') perByte = 128;  // run-length codes
  if (size >= 1 && data[0] == 0x89) perByte = 8 * 1032;              // deflate, one bit a pixel
  if (size >= 1 && data[0] == 0xFF) perByte = 512;                   // a bit per 8x8 block
  return perByte * size;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A folder per process, so parallel jobs do not share files.
  const bool shm = access("/dev/shm", W_OK) == 0;
  folder = std::string(shm ? "/dev/shm" : "/tmp") + "/image_fuzz_" + std::to_string(getpid());
  mkdir(folder.c_str(), 0700);
  mkdir((folder + "/system").c_str(), 0700);
  if (chdir(folder.c_str()) != 0) std::abort();
  // The folder is drive C:, so an open probes two archive names, not one for
  // each folder above it.
  if (MapDrive('C', folder.c_str()) != 0) std::abort();
  UseHeadlessBackend(true);
  std::atexit([] {
    unlink((folder + "/system/f.bmp").c_str());
    unlink((folder + "/system/f_a.bmp").c_str());
    unlink((folder + "/AppLog.txt").c_str());
    rmdir((folder + "/system").c_str());
    rmdir(folder.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool withMask = size % 4 == 1;
  if (!WriteFile("f.bmp", data, size)) return 0;
  if (withMask && !WriteFile("f_a.bmp", data, size)) return 0;
  if (StartKit() != 0) std::abort();
  const int image = LoadImageFile("system\\f.bmp", 1);
  if (image < 0) {
    if (ReadLog().find(UnreadableLine) == std::string::npos) __builtin_trap();
  } else {
    const KitImage* loaded = ImageOfHandle(image);
    if (!loaded || loaded->width <= 0 || loaded->height <= 0) __builtin_trap();
    const uint64_t pixels = static_cast<uint64_t>(loaded->width) * loaded->height;
    if (loaded->pixels.size() != pixels || pixels > MostPixels(data, size)) __builtin_trap();
    if (loaded->hasAlpha != withMask) __builtin_trap();
  }
  EndKit();
  if (withMask) unlink((folder + "/system/f_a.bmp").c_str());
  return 0;
}
