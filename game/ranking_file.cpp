#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/filename.h"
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
  FILE* file = OpenFileIgnoringCase(RankingFileName, "rb");
  if (!file) {
    DefaultRanking();
    SaveRanking();
    file = OpenFileIgnoringCase(RankingFileName, "rb");
    if (!file) return;
  }
  // Bytes the file does not hold keep what the tables hold; bytes after 280
  // are not read.
  FileImage image;
  EncodeRanking(image);
  FileImage read;
  const size_t length = std::fread(read, 1, sizeof read, file);
  std::fclose(file);
  std::memcpy(image, read, length);
  DecodeRanking(image);
}

int SaveRanking() {
  FileImage image;
  EncodeRanking(image);

  // Written whole to a new file beside rank.vlt and renamed over it, so a
  // crash while writing never leaves a cut or half-written ranking behind.
  const std::string target = FindPathIgnoringCase(RankingFileName);
  const std::string temporary = target + ".new";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return -1;
  bool written = std::fwrite(image, 1, sizeof image, file) == sizeof image;
  written = std::fflush(file) == 0 && written;
  written = fsync(fileno(file)) == 0 && written;
  written = std::fclose(file) == 0 && written;
  if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) {
    std::remove(temporary.c_str());
    return -1;
  }
  SyncFolder(FolderOf(target));
  return 0;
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
