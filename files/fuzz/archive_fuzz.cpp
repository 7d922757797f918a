// Feeds arbitrary bytes to the archive reader as an archive file: load, look
// up a few paths, change directories, and read and seek whatever is found.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "files/archive_reader.h"

namespace {

const char* const LookupPaths[] = {
    "CARD\\DRY.BMP", "X",    "\\X",    "A\\B\\C.BMP",
    "A\\B",          "A\\C", "D\\F",   "\x95\x5C\x8E\xA6\\Y",
    "CARD\\",        "",     "A\\\\B", "SUB\\DEEP\\Z.BIN",
};
const char* const DirectoryPaths[] = {"A", "..", "\\", "D", "A\\C\\", ".", "SUB\\DEEP", "\\A\\\\D"};

std::string ArchivePath() {
  // One file per process, so parallel jobs do not share it. The default drive
  // table maps C: to "/".
  const bool shm = access("/dev/shm", W_OK) == 0;
  const std::string host =
      std::string(shm ? "/dev/shm" : "/tmp") + "/archive_fuzz_" + std::to_string(getpid()) + ".dxa";
  return host;
}

void ReadAndSeek(ArchiveState* state, const ArchiveFileEntry& entry) {
  ArchiveEntryCursor cursor = MakeArchiveEntryCursor(state, entry);
  uint8_t buffer[512];
  for (int i = 0; i < 64; ++i) {
    const uint32_t n = ReadArchiveEntry(&cursor, buffer, (i * 37) % sizeof buffer);
    if (n == 0 && cursor.atEnd) break;
  }
  const int64_t seeks[][2] = {{-26, 2}, {5, 1}, {1LL << 33, 0}, {-(1LL << 33), 1}, {3, 7}};
  for (const auto& s : seeks) {
    SeekArchiveEntry(&cursor, s[0], static_cast<int>(s[1]));
    if (cursor.position < 0 || cursor.position > entry.dataSize) __builtin_trap();
    ReadArchiveEntry(&cursor, buffer, sizeof buffer);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string host = ArchivePath();
  static const std::string windowsPath = "C:" + host;
  const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return 0;
  const bool written = write(fd, data, size) == static_cast<ssize_t>(size);
  close(fd);
  if (!written) {
    unlink(host.c_str());
    return 0;
  }

  ArchiveState state{};
  const int loaded = LoadArchive(&state, windowsPath.c_str());
  unlink(host.c_str());  // an open archive stays readable; nothing is left behind
  if (loaded != 0) return 0;
  for (const char* path : LookupPaths) {
    ArchiveFileEntry entry;
    if (FindArchiveEntry(&state, path, &entry)) ReadAndSeek(&state, entry);
    if (state.currentDirectory != 0) __builtin_trap();  // every lookup restores it
  }
  for (const char* path : DirectoryPaths) {
    ChangeArchiveDirectory(&state, path);
    ArchiveFileEntry entry;
    if (FindArchiveEntry(&state, "X", &entry)) ReadAndSeek(&state, entry);
  }
  CloseArchive(&state);
  return 0;
}
