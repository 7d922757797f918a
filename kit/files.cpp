// Plain files under Windows path rules, the drive table, and the plain-file
// binding of the kit's file-operation table.
#include "kit/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/filename.h"
#include "common/sjis.h"

namespace {

constexpr int DriveCount = 26;
// Indexed by letter, A = 0 to Z = 25. Path translation and both current-directory calls read this
// table; only MapDrive and ResetDriveTable change it after the default C: entry is set.
std::string driveRoots[DriveCount];  // host folder of each drive letter; "" = not mapped
bool driveTableReady = false;

void EnsureDriveTable() {
  if (driveTableReady) return;
  driveTableReady = true;
  driveRoots['C' - 'A'].assign(1, '/');
}

int DriveIndex(char letter) {
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  return -1;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Host root without a trailing '/', except for "/" itself.
std::string TrimmedRoot(const std::string& root) {
  std::string r = root;
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  return r;
}

// The drive whose root holds hostPath (longest match), and the rest after it.
int DriveOfHostPath(const std::string& hostPath, std::string* rest) {
  EnsureDriveTable();
  int best = -1;
  size_t bestLength = 0;
  for (int d = 0; d < DriveCount; ++d) {
    if (driveRoots[d].empty()) continue;
    const std::string root = TrimmedRoot(driveRoots[d]);
    // The root "/" counts as length 0, so the boundary test below looks at the path's own leading
    // slash.
    size_t length = root == "/" ? 0 : root.size();
    if (hostPath.compare(0, length, root, 0, length) != 0) continue;
    if (hostPath.size() > length && hostPath[length] != '/') continue;
    if (best < 0 || length > bestLength) {
      best = d;
      bestLength = length;
    }
  }
  if (best >= 0 && rest) {
    *rest = hostPath.substr(bestLength);
    while (!rest->empty() && rest->front() == '/') rest->erase(0, 1);
  }
  return best;
}

std::string HostCurrentDirectory() {
  char buffer[PATH_MAX];
  if (!getcwd(buffer, sizeof buffer)) return std::string();
  return buffer;
}

std::string JoinHost(const std::string& root, const std::string& rest) {
  std::string r = TrimmedRoot(root);
  if (rest.empty()) return r;
  return r == "/" ? "/" + rest : r + "/" + rest;
}

}  // namespace

void ResetDriveTable() {
  for (auto& root : driveRoots) root.clear();
  driveTableReady = false;
  EnsureDriveTable();
}

int MapDrive(char letter, const char* hostRoot) {
  // The default must be in place before the caller's root is stored; otherwise a later first use
  // would set C: back to "/".
  EnsureDriveTable();
  const int d = DriveIndex(letter);
  if (d < 0 || !hostRoot) return -1;
  // An empty hostRoot unmaps the drive, since "" marks a letter without a folder.
  driveRoots[d] = hostRoot;
  return 0;
}

// Turns the three Windows forms (with a drive letter, from the root of the current drive,
// relative) into one host path. False means a null or zero-size argument, an unmapped drive or a
// result that does not fit; out is then left untouched.
bool WindowsPathToHost(const char* path, char* out, size_t outSize) {
  if (!path || !out || outSize == 0) return false;
  EnsureDriveTable();
  std::string host;
  const size_t length = std::strlen(path);
  if (length >= 2 && path[1] == ':' && DriveIndex(path[0]) >= 0) {
    const int d = DriveIndex(path[0]);
    if (driveRoots[d].empty()) return false;
    const char* rest = path + 2;
    if (IsSeparator(*rest)) {
      host = JoinHost(driveRoots[d], rest + 1);
    } else {
      // Drive-relative: against the current directory when it lies on that drive.
      std::string cwdRest;
      const std::string cwd = HostCurrentDirectory();
      if (DriveOfHostPath(cwd, &cwdRest) == d) {
        // There is one current directory for the process, not one per drive. With C: at / and the
        // current directory /home/u, "C:x" becomes /home/u/x; for a drive that does not hold the
        // current directory, the path starts at that drive's root.
        host = *rest ? cwd + "/" + rest : cwd;
      } else {
        host = JoinHost(driveRoots[d], rest);
      }
    }
  } else if (length >= 1 && IsSeparator(path[0])) {
    // From the root of the current drive.
    std::string cwdRest;
    const int d = DriveOfHostPath(HostCurrentDirectory(), &cwdRest);
    if (d < 0) return false;
    host = JoinHost(driveRoots[d], path + 1);
  } else {
    host = path;
  }
  // Separators inside the path are still as the caller wrote them at this point; only the leading
  // part has been replaced above.
  host = FindPathIgnoringCase(host);
  if (host.size() + 1 > outSize) return false;
  std::memcpy(out, host.c_str(), host.size() + 1);
  return true;
}

// Returns the length without the final NUL, or -1. With D: at /data/d and the current directory
// /data/d/save, the buffer gets "D:\save" and the result is 7.
int GetCurrentDirectoryWindows(char* buffer, size_t size) {
  if (!buffer || size == 0) return -1;
  std::string rest;
  const int d = DriveOfHostPath(HostCurrentDirectory(), &rest);
  if (d < 0) return -1;
  std::string windows;
  windows += static_cast<char>('A' + d);
  windows += ":\\";
  for (char c : rest) windows += c == '/' ? '\\' : c;
  if (windows.size() + 1 > size) return -1;
  std::memcpy(buffer, windows.c_str(), windows.size() + 1);
  return static_cast<int>(windows.size());
}

int SetCurrentDirectoryWindows(const char* path) {
  char host[PATH_MAX];
  if (!WindowsPathToHost(path, host, sizeof host)) return -1;
  return chdir(host) == 0 ? 0 : -1;
}

// --- Plain files --------------------------------------------------------------

struct PlainFileRecord {
  FILE* file;
  // Measured once at open; reads stop here even if the file grows later.
  int64_t size;
  // Kept in step with the stream's own offset by every read and seek, so telling the position
  // needs no call on the stream.
  int64_t position;
  // Set when a read cannot give even one whole item, cleared by a successful seek.
  bool atEnd;
};

PlainFileRecord* PlainFileOpen(const char* path, int, int) {
  char host[PATH_MAX];
  if (!WindowsPathToHost(path, host, sizeof host)) return nullptr;
  struct stat st;
  // Checking before fopen also keeps pipes out, whose opening could block.
  if (stat(host, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;  // folders are no files
  FILE* file = std::fopen(host, "rb");
  if (!file) return nullptr;
  if (std::fseek(file, 0, SEEK_END) != 0) {
    std::fclose(file);
    return nullptr;
  }
  const long size = std::ftell(file);
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);  // a folder or a stream that cannot seek
    return nullptr;
  }
  // The caller owns the record and gives it back through PlainFileClose.
  return new PlainFileRecord{file, size, 0, false};
}

int PlainFileClose(PlainFileRecord* file) {
  if (!file) return -1;
  const int result = std::fclose(file->file) == 0 ? 0 : -1;
  // The record goes even when fclose reports an error, so the pointer must not be used again after
  // either result.
  delete file;
  return result;
}

int64_t PlainFileTell(PlainFileRecord* file) {
  return file ? file->position : -1;
}

int64_t PlainFileSize(PlainFileRecord* file) {
  return file ? file->size : -1;
}

// Origins 0, 1 and 2 count from the start, the position and the end: in a 100-byte file, offset
// -10 from origin 2 lands on 90. A target past the end is accepted, and the next read there gives
// 0. A failed seek leaves position and atEnd as they were.
int PlainFileSeek(PlainFileRecord* file, int64_t offset, int origin) {
  if (!file) return -1;
  int64_t base;
  switch (origin) {
    case 0:
      base = 0;
      break;
    case 1:
      base = file->position;
      break;
    case 2:
      base = file->size;
      break;
    default:
      return -1;
  }
  const int64_t target = base + offset;
  if (target < 0 || target > LONG_MAX) return -1;
  if (std::fseek(file->file, static_cast<long>(target), SEEK_SET) != 0) return -1;
  file->position = target;
  file->atEnd = false;
  return 0;
}

// Only whole items are read. With 10 bytes, position 4 and 4-byte items, asking for 3 gives 1 and
// moves to 8; the next call finds 2 bytes left, reads nothing, stays at 8 and sets atEnd. A short
// but non-zero read does not set it.
size_t PlainFileRead(void* buffer, size_t itemSize, size_t itemCount, PlainFileRecord* file) {
  if (!file || !buffer || itemSize == 0 || itemCount == 0) return 0;
  const int64_t left = file->size > file->position ? file->size - file->position : 0;
  size_t whole = static_cast<size_t>(left) / itemSize;
  if (whole > itemCount) whole = itemCount;
  if (whole == 0) {
    file->atEnd = true;
    return 0;
  }
  const size_t read = std::fread(buffer, itemSize, whole, file->file);
  file->position += static_cast<int64_t>(read * itemSize);
  if (read == 0) file->atEnd = true;
  return read;
}

int PlainFileEof(PlainFileRecord* file) {
  return file && file->atEnd ? -1 : 0;
}

// --- The file-operation table -------------------------------------------------

namespace {

constexpr int PlainHandleSlots = 512;
// Keeps the handle for slot 0 from being 0, the value that means a failed open; slot 5 gives
// 0xE0000005.
constexpr KitFileHandle PlainHandleTag = 0xE0000000u;
PlainFileRecord* plainHandles[PlainHandleSlots];

PlainFileRecord* PlainRecordOf(KitFileHandle handle) {
  const uint32_t slot = handle & 0x0FFFFFFFu;
  return slot < PlainHandleSlots ? plainHandles[slot] : nullptr;
}

// Takes the lowest free slot, so a closed handle's number can later name another file. With all
// 512 slots in use the result is 0 and the path is not tried.
KitFileHandle PlainTableOpen(const char* path, int, int) {
  for (int slot = 0; slot < PlainHandleSlots; ++slot) {
    if (plainHandles[slot]) continue;
    PlainFileRecord* record = PlainFileOpen(path, 0, 1);
    if (!record) return 0;
    plainHandles[slot] = record;
    return PlainHandleTag | static_cast<uint32_t>(slot);
  }
  return 0;
}

int PlainTableClose(KitFileHandle handle) {
  PlainFileRecord* record = PlainRecordOf(handle);
  if (!record) return -1;
  PlainFileClose(record);
  // Frees the slot for the next open and makes a second close of this handle return -1 instead of
  // deleting the record twice.
  plainHandles[handle & 0x0FFFFFFFu] = nullptr;
  return 0;
}

int64_t PlainTableTell(KitFileHandle handle) {
  PlainFileRecord* record = PlainRecordOf(handle);
  return record ? PlainFileTell(record) : -1;
}

int PlainTableSeek(KitFileHandle handle, int64_t offset, int origin) {
  PlainFileRecord* record = PlainRecordOf(handle);
  return record ? PlainFileSeek(record, offset, origin) : -1;
}

size_t PlainTableRead(void* buffer, size_t itemSize, size_t itemCount, KitFileHandle handle) {
  PlainFileRecord* record = PlainRecordOf(handle);
  return record ? PlainFileRead(buffer, itemSize, itemCount, record) : 0;
}

// An unknown handle counts as at its end, so a loop that reads until the end stops.
int PlainTableEof(KitFileHandle handle) {
  PlainFileRecord* record = PlainRecordOf(handle);
  return record ? PlainFileEof(record) : -1;
}

int PlainTableSetDirectory(const char* path) {
  SetCurrentDirectoryWindows(path);
  return 0;
}

// The buffer must hold 256 bytes. Failure shows as an empty string, not in the return value.
int PlainTableGetDirectory(char* buffer) {
  if (GetCurrentDirectoryWindows(buffer, 256) < 0 && buffer) buffer[0] = '\0';
  return 0;
}

const FileFunctionTable plainTable = {
    PlainTableOpen, PlainTableClose, PlainTableTell,         PlainTableSeek,         PlainTableRead,
    PlainTableEof,  KitFileReady,    PlainTableSetDirectory, PlainTableGetDirectory,
};

// A copy, so binding another table leaves plainTable as it is.
FileFunctionTable boundTable = plainTable;

}  // namespace

// Reads here finish before they return, so there is nothing to wait for.
int KitFileReady(KitFileHandle) {
  return 1;
}

const FileFunctionTable& PlainFileFunctions() {
  return plainTable;
}

// The reference is to the bound table itself, so one that a caller holds shows the new functions
// after a later BindKitFileFunctions.
const FileFunctionTable& KitFileFunctions() {
  return boundTable;
}

void BindKitFileFunctions(const FileFunctionTable& table) {
  boundTable = table;
}
