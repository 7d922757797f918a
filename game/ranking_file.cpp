#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/filename.h"
#include "game/ranking.h"
#include "game/state.h"

namespace {

constexpr const char* RankingFileName = "rank.vlt";
constexpr int ScoresOffset = 0;
constexpr int TimesOffset = 40;
constexpr int NamesOffset = 60;
constexpr int NamePairBytes = 2 * RankingNameSlot;  // score name i, then time name i
constexpr int NameTextMax = RankingNameSlot - 1;

using FileImage = uint8_t[RankingFileSize];

void PutLittleEndian(uint8_t* at, uint32_t value, int bytes) {
  for (int b = 0; b < bytes; ++b) at[b] = uint8_t(value >> (8 * b));
}

uint32_t GetLittleEndian(const uint8_t* at, int bytes) {
  uint32_t value = 0;
  for (int b = 0; b < bytes; ++b) value |= uint32_t(at[b]) << (8 * b);
  return value;
}

void EncodeRanking(FileImage image) {
  for (int i = 0; i < RankingEntries; ++i) {
    PutLittleEndian(image + ScoresOffset + 4 * i, uint32_t(ranking.bestScores[i]), 4);
    PutLittleEndian(image + TimesOffset + 2 * i, uint16_t(ranking.bestTimes[i]), 2);
    std::memcpy(image + NamesOffset + NamePairBytes * i, ranking.scoreNames[i], RankingNameSlot);
    std::memcpy(image + NamesOffset + NamePairBytes * i + RankingNameSlot, ranking.timeNames[i],
                RankingNameSlot);
  }
}

void DecodeRanking(const FileImage image) {
  for (int i = 0; i < RankingEntries; ++i) {
    ranking.bestScores[i] = int32_t(GetLittleEndian(image + ScoresOffset + 4 * i, 4));
    ranking.bestTimes[i] = int16_t(GetLittleEndian(image + TimesOffset + 2 * i, 2));
    std::memcpy(ranking.scoreNames[i], image + NamesOffset + NamePairBytes * i, RankingNameSlot);
    std::memcpy(ranking.timeNames[i], image + NamesOffset + NamePairBytes * i + RankingNameSlot,
                RankingNameSlot);
    // A damaged slot may lack its zero byte: keep at most 10 bytes of text.
    ranking.scoreNames[i][NameTextMax] = 0;
    ranking.timeNames[i][NameTextMax] = 0;
  }
}

// Copies a name of at most 10 bytes and its zero byte into a slot.
void CopyName(char* slot, const char* name) {
  size_t length = 0;
  if (name) {
    while (length < size_t(NameTextMax) && name[length] != 0) ++length;
    std::memmove(slot, name, length);
  }
  slot[length] = 0;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Flushes a folder's entries, so that a rename in it survives a power loss.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The file at the end of a chain of symbolic links (the path itself when it
// is no link, or when the chain does not end within a sane number of steps).
// A dangling link gives the path it points to.
std::string FollowLinks(std::string path) {
  for (int step = 0; step < 40; ++step) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char target[4096];
    const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    if (length <= 0) return path;
    target[length] = 0;
    if (target[0] == '/') {
      path = target;
    } else {
      const std::string folder = FolderOf(path);
      path = (folder == "/" ? "" : folder) + "/" + target;
    }
  }
  return path;
}

// The object that rank.vlt named when it existed but could not be read (an
// unreadable file, a folder, a pipe): it is never written, so whatever it
// holds stays the player's. inode 0 with known set: the object could not even
// be identified, so no rank.vlt is written in this run.
struct UnreadableFile {
  bool known;
  dev_t device;
  ino_t inode;
};
UnreadableFile unreadable;

void RememberUnreadable(const std::string& path) {
  struct stat st;
  unreadable.known = true;
  if (stat(path.c_str(), &st) == 0) {
    unreadable.device = st.st_dev;
    unreadable.inode = st.st_ino;
  } else {
    unreadable.device = 0;
    unreadable.inode = 0;
  }
}

bool IsTheUnreadableFile(const std::string& path) {
  if (!unreadable.known) return false;
  if (unreadable.inode == 0) return true;
  struct stat st;
  return stat(path.c_str(), &st) == 0 && st.st_dev == unreadable.device &&
         st.st_ino == unreadable.inode;
}

enum class ReadResult { Read, Missing, Unreadable };

// Reads at most 280 bytes of rank.vlt into image; length receives how many.
// Missing only when nothing named rank.vlt exists (a dangling link counts as
// missing: the defaults are then written where it points).
ReadResult ReadRankingFile(const std::string& path, FileImage image, size_t* length) {
  *length = 0;
  // Non-blocking, so that a pipe named rank.vlt cannot hold the start-up.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    struct stat st;
    if (errno == ENOENT && (lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode))) {
      return ReadResult::Missing;
    }
    return ReadResult::Unreadable;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return ReadResult::Unreadable;
  }
  while (*length < sizeof(FileImage)) {
    const ssize_t got = read(fd, image + *length, sizeof(FileImage) - *length);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(fd);
      return ReadResult::Unreadable;
    }
    if (got == 0) break;
    *length += size_t(got);
  }
  close(fd);
  return ReadResult::Read;
}

bool WriteWhole(int fd, const FileImage image) {
  size_t done = 0;
  while (done < sizeof(FileImage)) {
    const ssize_t put = pwrite(fd, image + done, sizeof(FileImage) - done, off_t(done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += size_t(put);
  }
  return true;
}

enum class ReplaceResult { Replaced, CannotCreate, Failed };

// The crash-safe way: the whole file written to rank.vlt.new beside it, with
// the old file's mode and owner, flushed, and renamed over it. CannotCreate
// when the folder does not let us create that file with the same mode and
// owner; the old file is untouched then.
ReplaceResult ReplaceFile(const std::string& target, const struct stat* old,
                          const FileImage image) {
  const std::string temporary = target + ".new";
  const mode_t mode = old ? (old->st_mode & 07777) : 0666;
  const int fd =
      open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return ReplaceResult::CannotCreate;
  bool same = true;
  if (old) {
    same = fchmod(fd, mode) == 0;
    if (same && (old->st_uid != geteuid() || old->st_gid != getegid())) {
      same = fchown(fd, old->st_uid, old->st_gid) == 0;
    }
  }
  if (!same) {
    close(fd);
    unlink(temporary.c_str());
    return ReplaceResult::CannotCreate;
  }
  bool written = WriteWhole(fd, image);
  written = fsync(fd) == 0 && written;
  written = close(fd) == 0 && written;
  if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) {
    unlink(temporary.c_str());
    return ReplaceResult::Failed;
  }
  SyncFolder(FolderOf(target));
  return ReplaceResult::Replaced;
}

// Where no new file can be made beside rank.vlt (a folder the player may not
// write, the file the player's own): the file itself rewritten and flushed.
bool WriteInPlace(const std::string& target, const FileImage image) {
  const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat st;
  bool written = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && WriteWhole(fd, image);
  written = written && ftruncate(fd, off_t(sizeof(FileImage))) == 0;
  written = written && fsync(fd) == 0;
  written = close(fd) == 0 && written;
  return written;
}

}  // namespace

void DefaultRanking() {
  // Each name slot is copied whole from one zero-filled slot. (With the names
  // cleared by memset and then written by memcpy, GCC 12 at -O1 and above
  // dropped the call to this function from LoadRanking.)
  static const char DefaultName[RankingNameSlot] = "COM";
  for (int i = 0; i < RankingEntries; ++i) {
    ranking.bestScores[i] = 3000 - 300 * i;
    ranking.bestTimes[i] = int16_t(90 + 30 * i);
    std::memcpy(ranking.scoreNames[i], DefaultName, RankingNameSlot);
    std::memcpy(ranking.timeNames[i], DefaultName, RankingNameSlot);
  }
}

void LoadRanking() {
  unreadable = UnreadableFile{};
  FileImage read;
  size_t length;
  ReadResult result = ReadRankingFile(FindPathIgnoringCase(RankingFileName), read, &length);
  if (result == ReadResult::Missing) {
    DefaultRanking();
    SaveRanking();
    result = ReadRankingFile(FindPathIgnoringCase(RankingFileName), read, &length);
    if (result != ReadResult::Read) return;  // ranking keeps the defaults
  }
  if (result == ReadResult::Unreadable) {
    // It exists but cannot be read: play with the defaults and leave it alone.
    RememberUnreadable(FindPathIgnoringCase(RankingFileName));
    DefaultRanking();
    return;
  }
  // Bytes the file does not hold keep what the tables hold; bytes after 280
  // are not read.
  FileImage image;
  EncodeRanking(image);
  std::memcpy(image, read, length);
  DecodeRanking(image);
}

int SaveRanking() {
  FileImage image;
  EncodeRanking(image);
  // Through a symbolic link the record goes to the file it points to, and
  // the link stays.
  const std::string target = FollowLinks(FindPathIgnoringCase(RankingFileName));
  if (IsTheUnreadableFile(target)) return -1;
  struct stat old;
  const bool exists = stat(target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) return -1;  // a folder or a pipe is no ranking file
  // A file with further hard links is rewritten in place, so that every name
  // of it keeps seeing the record.
  if (!exists || old.st_nlink <= 1) {
    switch (ReplaceFile(target, exists ? &old : nullptr, image)) {
      case ReplaceResult::Replaced:
        return 0;
      case ReplaceResult::Failed:
        return -1;
      case ReplaceResult::CannotCreate:
        break;
    }
  }
  return WriteInPlace(target, image) ? 0 : -1;
}

void InsertRankingEntry(uint8_t rankedVariant, int32_t result, const char* name) {
  int d = RankingEntries - 1;
  if (rankedVariant == Solitaire) {
    const int16_t time = int16_t(result);
    while (d > 0 && time <= ranking.bestTimes[d - 1]) {
      ranking.bestTimes[d] = ranking.bestTimes[d - 1];
      CopyName(ranking.timeNames[d], ranking.timeNames[d - 1]);
      --d;
    }
    ranking.bestTimes[d] = time;
    CopyName(ranking.timeNames[d], name);
  } else {
    while (d > 0 && result >= ranking.bestScores[d - 1]) {
      ranking.bestScores[d] = ranking.bestScores[d - 1];
      CopyName(ranking.scoreNames[d], ranking.scoreNames[d - 1]);
      --d;
    }
    ranking.bestScores[d] = result;
    CopyName(ranking.scoreNames[d], name);
  }
}
