// Plain files under Windows path rules, the drive table, and the table of
// file operations that serves plain files only.
#include "files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "files/filename.h"
#include "common/sjis.h"

namespace {

constexpr int DriveCount = 26;
// Host folder of each drive letter without a trailing '/' (except "/"
// itself); "" = not mapped.
std::string driveRoots[DriveCount];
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

std::string TrimmedRoot(const std::string& root) {
  std::string r = root;
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  return r;
}

// The drive whose root holds hostPath (longest match); *restAt (when given)
// is where the rest after it begins, past its leading '/'s.
int DriveOfHostPath(const std::string& hostPath, size_t* restAt) {
  EnsureDriveTable();
  int best = -1;
  size_t bestLength = 0;
  for (int d = 0; d < DriveCount; ++d) {
    const std::string& root = driveRoots[d];
    if (root.empty()) continue;
    size_t length = root == "/" ? 0 : root.size();
    if (hostPath.compare(0, length, root, 0, length) != 0) continue;
    if (hostPath.size() > length && hostPath[length] != '/') continue;
    if (best < 0 || length > bestLength) {
      best = d;
      bestLength = length;
    }
  }
  if (best >= 0 && restAt) {
    while (bestLength < hostPath.size() && hostPath[bestLength] == '/') ++bestLength;
    *restAt = bestLength;
  }
  return best;
}

std::string JoinHost(const std::string& root, const std::string& rest) {
  if (rest.empty()) return root;
  return root == "/" ? "/" + rest : root + "/" + rest;
}

// The host path of rest below an absolute host folder, its names found
// without regard to case.
std::string BelowFolder(const std::string& folder, const char* rest, bool* missing) {
  return JoinHost(folder, FindNamesIgnoringCase(folder, rest, missing));
}

// The host path of a Windows path: the part below a drive root or the
// current directory is found without regard to case, the root itself is
// taken as it stands. *missing as FindNamesIgnoringCase sets it.
bool ResolveWindowsPath(const char* path, std::string* host, bool* missing) {
  *missing = false;
  if (!path) return false;
  EnsureDriveTable();
  const size_t length = std::strlen(path);
  if (length >= 2 && path[1] == ':' && DriveIndex(path[0]) >= 0) {
    const int d = DriveIndex(path[0]);
    if (driveRoots[d].empty()) return false;
    const char* rest = path + 2;
    if (IsSeparator(*rest)) {
      *host = BelowFolder(driveRoots[d], rest + 1, missing);
      return true;
    }
    // Drive-relative: against the current directory when it lies on that drive.
    const std::string cwd = CurrentHostFolder();
    const bool onThatDrive = !cwd.empty() && DriveOfHostPath(cwd, nullptr) == d;
    *host = BelowFolder(onThatDrive ? cwd : driveRoots[d], rest, missing);
    return true;
  }
  if (length >= 1 && IsSeparator(path[0])) {
    // From the root of the current drive.
    const int d = DriveOfHostPath(CurrentHostFolder(), nullptr);
    if (d < 0) return false;
    *host = BelowFolder(driveRoots[d], path + 1, missing);
    return true;
  }
  // Relative: the names below the current directory, opened relative to it;
  // inside a load batch, below the directory the batch names everything
  // against.
  if (FileLoadBatchOpen()) {
    const std::string cwd = CurrentHostFolder();
    if (cwd.empty()) return false;
    *host = BelowFolder(cwd, path, missing);
    return true;
  }
  *host = FindNamesIgnoringCase("", path, missing);
  if (host->empty()) host->assign(1, '.');
  return true;
}

}  // namespace

void ResetDriveTable() {
  for (auto& root : driveRoots) root.clear();
  driveTableReady = false;
  EnsureDriveTable();
}

int MapDrive(char letter, const char* hostRoot) {
  EnsureDriveTable();
  const int d = DriveIndex(letter);
  if (d < 0 || !hostRoot) return -1;
  driveRoots[d] = TrimmedRoot(hostRoot);
  return 0;
}

bool PlainFileMissingInBatch(const char* path) {
  if (!FileLoadBatchOpen()) return false;
  std::string host;
  bool missing;
  return ResolveWindowsPath(path, &host, &missing) && missing;
}

bool WindowsPathToHost(const char* path, char* out, size_t outSize) {
  if (!out || outSize == 0) return false;
  std::string host;
  bool missing;
  if (!ResolveWindowsPath(path, &host, &missing) || host.size() + 1 > outSize) return false;
  std::memcpy(out, host.c_str(), host.size() + 1);
  return true;
}

int GetCurrentDirectoryWindows(char* buffer, size_t size) {
  if (!buffer || size == 0) return -1;
  const std::string& host = CurrentHostFolder();
  if (host.empty()) return -1;
  size_t restAt;
  const int d = DriveOfHostPath(host, &restAt);
  if (d < 0) return -1;
  // "X:\" and the rest with '\' for '/', and the terminator.
  const size_t length = 3 + (host.size() - restAt);
  if (length + 1 > size) return -1;
  buffer[0] = static_cast<char>('A' + d);
  buffer[1] = ':';
  buffer[2] = '\\';
  for (size_t i = restAt, o = 3; i < host.size(); ++i, ++o) {
    buffer[o] = host[i] == '/' ? '\\' : host[i];
  }
  buffer[length] = '\0';
  return static_cast<int>(length);
}

int SetCurrentDirectoryWindows(const char* path) {
  char host[PATH_MAX];
  if (!WindowsPathToHost(path, host, sizeof host)) return -1;
  const int result = chdir(host) == 0 ? 0 : -1;
  CurrentDirectoryChanged();
  return result;
}

// --- Plain files --------------------------------------------------------------

// The file read with pread at the record's own position, so that seeks and
// tells cost nothing; small reads come from a buffer filled 16 KiB at a time
// (the kit's bitmap reader asks for a row at a time).
struct PlainFileRecord {
  int fd;
  int64_t size;  // at open
  int64_t position;
  bool atEnd;
  char* buffer;         // allocated at the first small read
  int64_t bufferStart;  // file offset of buffer[0]
  size_t bufferLength;  // bytes valid in buffer
};

namespace {

constexpr size_t PlainBufferSize = 16 * 1024;

// Up to n bytes at offset; fewer only at the end of the file or on an error.
size_t ReadAt(int fd, char* to, size_t n, int64_t offset) {
  size_t done = 0;
  while (done < n) {
    const ssize_t got = pread(fd, to + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

// n bytes from the record's position, through its buffer when they are few.
size_t ReadBytes(PlainFileRecord* file, char* to, size_t n) {
  size_t done = 0;
  const int64_t end = file->bufferStart + static_cast<int64_t>(file->bufferLength);
  if (file->buffer && file->position >= file->bufferStart && file->position < end) {
    done = std::min(n, static_cast<size_t>(end - file->position));
    std::memcpy(to, file->buffer + (file->position - file->bufferStart), done);
  }
  const int64_t from = file->position + static_cast<int64_t>(done);
  if (done == n) return done;
  // A large read, or one that reaches the end of the file (a whole file read
  // at once), goes straight into the caller's memory.
  if (n - done >= PlainBufferSize || from + static_cast<int64_t>(n - done) >= file->size) {
    return done + ReadAt(file->fd, to + done, n - done, from);
  }
  if (!file->buffer) {
    file->buffer = new (std::nothrow) char[PlainBufferSize];
    if (!file->buffer) return done + ReadAt(file->fd, to + done, n - done, from);
  }
  // No further than the size at open, which is all that reads deliver, so a
  // small file takes one read.
  const int64_t left = file->size > from ? file->size - from : 0;
  file->bufferStart = from;
  file->bufferLength =
      ReadAt(file->fd, file->buffer, std::min(PlainBufferSize, static_cast<size_t>(left)), from);
  const size_t more = std::min(n - done, file->bufferLength);
  std::memcpy(to + done, file->buffer, more);
  return done + more;
}

}  // namespace

PlainFileRecord* PlainFileOpen(const char* path, int, int) {
  std::string host;
  bool missing;
  if (!ResolveWindowsPath(path, &host, &missing) || host.size() >= PATH_MAX) return nullptr;
  if (missing) return nullptr;  // the load batch's listing of its folder lacks it
  // Non-blocking, so that a pipe is refused instead of waited on; it makes no
  // difference to reading a file.
  const int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // folders and pipes are no files
    close(fd);
    return nullptr;
  }
  auto* record = new (std::nothrow)
      PlainFileRecord{fd, static_cast<int64_t>(st.st_size), 0, false, nullptr, 0, 0};
  if (!record) close(fd);
  return record;
}

int PlainFileClose(PlainFileRecord* file) {
  if (!file) return -1;
  const int result = close(file->fd) == 0 ? 0 : -1;
  delete[] file->buffer;
  delete file;
  return result;
}

int64_t PlainFileTell(PlainFileRecord* file) {
  return file ? file->position : -1;
}

int64_t PlainFileSize(PlainFileRecord* file) {
  return file ? file->size : -1;
}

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
  int64_t target;
  if (__builtin_add_overflow(base, offset, &target) || target < 0) return -1;
  file->position = target;
  file->atEnd = false;
  return 0;
}

size_t PlainFileRead(void* buffer, size_t itemSize, size_t itemCount, PlainFileRecord* file) {
  if (!file || !buffer || itemSize == 0 || itemCount == 0) return 0;
  const int64_t left = file->size > file->position ? file->size - file->position : 0;
  size_t whole = static_cast<size_t>(left) / itemSize;
  if (whole > itemCount) whole = itemCount;
  if (whole == 0) {
    file->atEnd = true;
    return 0;
  }
  // A file cut since it was opened delivers what it still holds, in whole items.
  const size_t read = ReadBytes(file, static_cast<char*>(buffer), whole * itemSize) / itemSize;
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
constexpr KitFileHandle PlainHandleTag = 0xE0000000u;
PlainFileRecord* plainHandles[PlainHandleSlots];

PlainFileRecord* PlainRecordOf(KitFileHandle handle) {
  const uint32_t slot = handle & 0x0FFFFFFFu;
  return slot < PlainHandleSlots ? plainHandles[slot] : nullptr;
}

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

int PlainTableEof(KitFileHandle handle) {
  PlainFileRecord* record = PlainRecordOf(handle);
  return record ? PlainFileEof(record) : -1;
}

int PlainTableSetDirectory(const char* path) {
  SetCurrentDirectoryWindows(path);
  return 0;
}

int PlainTableGetDirectory(char* buffer) {
  if (GetCurrentDirectoryWindows(buffer, 256) < 0 && buffer) buffer[0] = '\0';
  return 0;
}

const FileFunctionTable plainTable = {
    PlainTableOpen, PlainTableClose, PlainTableTell,         PlainTableSeek,         PlainTableRead,
    PlainTableEof,  KitFileReady,    PlainTableSetDirectory, PlainTableGetDirectory,
};

}  // namespace

int KitFileReady(KitFileHandle) {
  return 1;
}

const FileFunctionTable& PlainFileFunctions() {
  return plainTable;
}
