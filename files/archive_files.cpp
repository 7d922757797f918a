// The archive-aware file layer: full paths, the probing of each directory of
// a path for an archive, the table of loaded archives with its one-archive
// cache, and the table of open handles. The kit serialises every call.
#include "files/archive_files.h"

#include <cstring>
#include <new>

#include "files/archive_reader.h"
#include "files/filename.h"
#include "common/sjis.h"

namespace {

struct ArchiveFileRecord {
  uint32_t inArchive;  // 1: an archive entry; 0: a plain file
  PlainFileRecord* plainFile;
  int32_t archiveIndex;
  ArchiveEntryCursor cursor;
};

struct ArchiveTableEntry {
  int32_t refCount;  // open handles on it; it stays loaded at 0
  ArchiveState state;
  char path[ArchivePathSize];  // as tried: upper-case, with the extension
};

struct ArchivePathCache {
  int32_t cachedIndex;
  char cachedPath[ArchivePathSize];
  int32_t prefixLength;  // cachedPath without ".DXA"; 0 = empty
};

ArchiveFileRecord* archiveFileTable[MaxArchiveFiles];
int openFileCount;
ArchiveTableEntry* archiveTable[MaxArchives];
int openArchiveCount;
ArchivePathCache pathCache;
int archiveLoads;
uint64_t archiveTableChanges;  // every archive put into or taken out of the table
void (*probeObserver)(const char*);

// Inside one load batch: the prefix of a full path (up to and including a
// separator) each of whose directories was probed without an archive in the
// table and with the batch's listings lacking its file. While the batch, the
// current directory and the table stay the same, those probes fail again, so
// they are not made again (the probe observer still sees them).
struct BatchAbsentArchives {
  uint64_t batch;  // 0: nothing known
  uint64_t tableChanges;
  char directory[CurrentDirectorySize];
  size_t length;
  char prefix[FullPathSize];
};
BatchAbsentArchives batchAbsent;

constexpr char ArchiveExtension[] = ".DXA";
constexpr size_t MaxFullPathLength = FullPathSize - 1;
constexpr size_t MaxComponentLength = 255;

enum class FullPathResult { Made, EmptyComponent, DoesNotFit };

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Appends to a bounded, zero-terminated full path.
struct FullPathBuilder {
  char* text;
  size_t length;
  bool Append(const char* bytes, size_t count) {
    if (length + count > MaxFullPathLength) return false;
    std::memcpy(text + length, bytes, count);
    length += count;
    text[length] = '\0';
    return true;
  }
  // Cuts the last component with the separator before it; nothing when no
  // separator is left (the drive stays).
  void DropLastComponent() {
    size_t last = length;
    for (size_t i = 0; i < length; i += SjisCharLength(text, i)) {
      if (text[i] == '\\') last = i;
    }
    if (last == length) return;
    length = last;
    text[length] = '\0';
  }
};

// The current directory with its a-z upper-cased, as full paths begin.
struct UpperDirectory {
  bool known;  // false when it could not be read or does not fit
  size_t length;
  char text[CurrentDirectorySize];
};

void UpperCaseDirectory(const char* currentDirectory, UpperDirectory* upper) {
  upper->known = currentDirectory && std::strlen(currentDirectory) < CurrentDirectorySize;
  upper->length = 0;
  if (upper->known) {
    for (size_t i = 0; currentDirectory[i] != '\0';) {
      const size_t length = SjisCharLength(currentDirectory, i);
      upper->text[upper->length++] =
          length == 1 ? UpperAsciiLetter(currentDirectory[i]) : currentDirectory[i];
      if (length == 2) upper->text[upper->length++] = currentDirectory[i + 1];
      i += length;
    }
  }
  upper->text[upper->length] = '\0';
}

FullPathResult BuildFullPathFrom(const UpperDirectory& upper, const char* path, char* fullPath) {
  fullPath[0] = '\0';
  const bool haveDirectory = upper.known;
  const char* directory = upper.text;
  const size_t directoryLength = upper.length;

  FullPathBuilder built{fullPath, 0};
  if (!path) {
    if (!haveDirectory || !built.Append(directory, directoryLength)) {
      fullPath[0] = '\0';
      return FullPathResult::DoesNotFit;
    }
    return FullPathResult::Made;
  }

  const char* rest;
  if (path[0] == '\\') {
    if (!haveDirectory || directoryLength < 2) return FullPathResult::DoesNotFit;
    built.Append(directory, 2);
    rest = path + 1;
  } else if (path[0] != '\0' && path[1] == ':') {
    const char drive[2] = {UpperAsciiLetter(path[0]), ':'};
    built.Append(drive, 2);
    rest = path[2] == '\\' ? path + 3 : path + 2;
  } else {
    if (!haveDirectory) return FullPathResult::DoesNotFit;
    size_t length = directoryLength;
    if (SjisEndsWithSeparator(directory, length)) --length;
    if (!built.Append(directory, length)) {
      fullPath[0] = '\0';
      return FullPathResult::DoesNotFit;
    }
    rest = path;
  }

  char component[MaxComponentLength + 1];
  size_t componentLength = 0;
  bool componentTooLong = false;
  for (size_t i = 0;;) {
    const char c = rest[i];
    if (c == '\0' || IsSeparator(c)) {
      if (componentTooLong) {
        fullPath[0] = '\0';
        return FullPathResult::DoesNotFit;
      }
      if (componentLength == 0) {
        if (c == '\0') break;  // the end of the path (or an empty rest)
        return FullPathResult::EmptyComponent;
      }
      if (componentLength == 1 && component[0] == '.') {
        // dropped
      } else if (componentLength == 2 && component[0] == '.' && component[1] == '.') {
        built.DropLastComponent();
      } else if (!built.Append("\\", 1) || !built.Append(component, componentLength)) {
        fullPath[0] = '\0';
        return FullPathResult::DoesNotFit;
      }
      componentLength = 0;
      if (c == '\0') break;
      ++i;
      continue;
    }
    const size_t length = SjisCharLength(rest, i);
    if (componentLength + length > MaxComponentLength) {
      componentTooLong = true;
    } else {
      component[componentLength++] = length == 1 ? UpperAsciiLetter(c) : c;
      if (length == 2) component[componentLength++] = rest[i + 1];
    }
    i += length;
  }
  return FullPathResult::Made;
}

// currentDirectory may be null when it cannot be read; paths that need it do
// not fit then.
FullPathResult BuildFullPath(const char* currentDirectory, const char* path, char* fullPath) {
  UpperDirectory upper;
  UpperCaseDirectory(currentDirectory, &upper);
  return BuildFullPathFrom(upper, path, fullPath);
}

// The current directory in Windows form read into buffer, or null when it
// cannot be read or lies on no drive.
const char* CurrentDirectoryOrNull(char (&buffer)[CurrentDirectorySize]) {
  return GetCurrentDirectoryWindows(buffer, sizeof buffer) >= 0 ? buffer : nullptr;
}

ArchiveFileRecord* RecordOf(KitFileHandle handle) {
  const uint32_t slot = handle & ~ArchiveHandleTag;
  return slot < MaxArchiveFiles ? archiveFileTable[slot] : nullptr;
}

void ReleaseReference(int archiveIndex) {
  if (archiveIndex < 0 || archiveIndex >= MaxArchives) return;
  ArchiveTableEntry* entry = archiveTable[archiveIndex];
  if (entry && entry->refCount > 0) --entry->refCount;
}

int ProbeArchive(const char* archivePath, int slotHint) {
  if (probeObserver) probeObserver(archivePath);
  return OpenArchive(archivePath, slotHint);
}

void FreeFileSlot(int slot) {
  delete archiveFileTable[slot];
  archiveFileTable[slot] = nullptr;
}

}  // namespace

int InitArchiveAccess() {
  for (auto& record : archiveFileTable) record = nullptr;
  for (auto& entry : archiveTable) entry = nullptr;
  openFileCount = 0;
  openArchiveCount = 0;
  pathCache = ArchivePathCache{};
  archiveLoads = 0;
  ++archiveTableChanges;
  batchAbsent.batch = 0;
  return 0;
}

int EndArchiveAccess() {
  ReleaseUnusedArchives();
  return 0;
}

int MakeFullPathIn(const char* currentDirectory, const char* path, char fullPath[FullPathSize]) {
  return BuildFullPath(currentDirectory, path, fullPath) == FullPathResult::Made ? 0 : -1;
}

int MakeFullPath(const char* path, char fullPath[FullPathSize]) {
  char directory[CurrentDirectorySize];
  return MakeFullPathIn(CurrentDirectoryOrNull(directory), path, fullPath);
}

int OpenArchive(const char* archivePath, int slotHint) {
  if (!archivePath || std::strlen(archivePath) >= ArchivePathSize) return -1;
  if (slotHint >= 0 && slotHint < MaxArchives && archiveTable[slotHint] &&
      std::strcmp(archiveTable[slotHint]->path, archivePath) == 0) {
    ++archiveTable[slotHint]->refCount;
    return slotHint;
  }
  int freeSlot = -1;
  for (int slot = 0, seen = 0; slot < MaxArchives && seen < openArchiveCount; ++slot) {
    ArchiveTableEntry* entry = archiveTable[slot];
    if (!entry) {
      freeSlot = slot;
      continue;
    }
    ++seen;
    if (std::strcmp(entry->path, archivePath) == 0) {
      ++entry->refCount;
      return slot;
    }
  }
  if (openArchiveCount >= MaxArchives) {
    ReleaseUnusedArchives();
    if (openArchiveCount >= MaxArchives) return -1;
  }
  if (freeSlot < 0) {
    for (int slot = 0; slot < MaxArchives; ++slot) {
      if (!archiveTable[slot]) {
        freeSlot = slot;
        break;
      }
    }
  }
  ArchiveState state{};
  if (LoadArchive(&state, archivePath) != 0) return -1;
  auto* entry = new (std::nothrow) ArchiveTableEntry;
  if (!entry) {
    CloseArchive(&state);
    return -1;
  }
  entry->refCount = 1;
  entry->state = state;
  std::strcpy(entry->path, archivePath);
  archiveTable[freeSlot] = entry;
  ++openArchiveCount;
  ++archiveTableChanges;
  ++archiveLoads;
  return freeSlot;
}

void ReleaseUnusedArchives() {
  const int used = openArchiveCount;
  for (int slot = 0, seen = 0; slot < MaxArchives && seen < used; ++slot) {
    ArchiveTableEntry* entry = archiveTable[slot];
    if (!entry) continue;
    ++seen;
    if (entry->refCount != 0) continue;
    CloseArchive(&entry->state);
    delete entry;
    archiveTable[slot] = nullptr;
    --openArchiveCount;
    ++archiveTableChanges;
  }
}

KitFileHandle ArchiveFileOpen(const char* path, int, int) {
  if (!path || openFileCount >= MaxArchiveFiles) return 0;
  int slot = 0;
  while (slot < MaxArchiveFiles && archiveFileTable[slot]) ++slot;
  if (slot == MaxArchiveFiles) return 0;
  auto* record = new (std::nothrow) ArchiveFileRecord{};
  if (!record) return 0;
  archiveFileTable[slot] = record;

  // The full path, every probe and the plain file are named against the one
  // current directory read here.
  const OneCurrentDirectory once;
  char directory[CurrentDirectorySize];
  const bool haveDirectory = CurrentDirectoryOrNull(directory) != nullptr;
  char fullPath[FullPathSize];
  if (BuildFullPath(haveDirectory ? directory : nullptr, path, fullPath) ==
      FullPathResult::DoesNotFit) {
    FreeFileSlot(slot);  // too long for this layer: refused
    return 0;
  }
  // After an empty component the steps below work on the part built before it.
  const size_t fullLength = std::strlen(fullPath);

  int archiveSlot = -1;
  const char* innerPath = nullptr;
  const size_t prefix = static_cast<size_t>(pathCache.prefixLength);
  if (prefix != 0 && fullLength > prefix &&
      std::memcmp(fullPath, pathCache.cachedPath, prefix) == 0 && fullPath[prefix] == '\\') {
    archiveSlot = ProbeArchive(pathCache.cachedPath, pathCache.cachedIndex);
    if (archiveSlot >= 0) innerPath = fullPath + prefix + 1;
  } else {
    // Within a batch, the directories whose probes are known to fail.
    const uint64_t batchNow = FileLoadBatchSerial();
    const bool batchKnows = batchNow != 0 && haveDirectory;
    size_t knownAbsent = 0;
    if (batchKnows && batchAbsent.batch == batchNow &&
        batchAbsent.tableChanges == archiveTableChanges &&
        std::strcmp(batchAbsent.directory, directory) == 0) {
      while (knownAbsent < batchAbsent.length &&
             fullPath[knownAbsent] == batchAbsent.prefix[knownAbsent]) {
        ++knownAbsent;
      }
    }
    size_t absentSoFar = 0;  // the prefix whose probes all failed for want of the file
    for (size_t i = 0; i < fullLength;) {
      const size_t start = i;
      while (i < fullLength && fullPath[i] != '\\') i += SjisCharLength(fullPath, i);
      if (i >= fullLength) break;  // the file name itself is never tried
      if (i == start) break;       // an empty component: no archive serves it
      if (i + sizeof ArchiveExtension <= ArchivePathSize) {
        char archivePath[ArchivePathSize];
        std::memcpy(archivePath, fullPath, i);
        std::memcpy(archivePath + i, ArchiveExtension, sizeof ArchiveExtension);
        if (i < knownAbsent) {
          if (probeObserver) probeObserver(archivePath);  // the same probe, known to fail
        } else {
          archiveSlot = ProbeArchive(archivePath, -1);
          if (archiveSlot >= 0) {
            std::strcpy(pathCache.cachedPath, archivePath);
            pathCache.prefixLength = static_cast<int32_t>(i);
            pathCache.cachedIndex = archiveSlot;
            innerPath = fullPath + i + 1;
            break;
          }
          if (absentSoFar == start && batchKnows && PlainFileMissingInBatch(archivePath)) {
            absentSoFar = i + 1;
          }
        }
      } else if (absentSoFar == start) {
        absentSoFar = i + 1;  // too long to probe: it never serves
      }
      if (i < knownAbsent && absentSoFar == start) absentSoFar = i + 1;
      ++i;
    }
    if (batchKnows && archiveSlot < 0 && absentSoFar > knownAbsent) {
      batchAbsent.batch = batchNow;
      batchAbsent.tableChanges = archiveTableChanges;
      std::strcpy(batchAbsent.directory, directory);
      batchAbsent.length = absentSoFar;
      std::memcpy(batchAbsent.prefix, fullPath, absentSoFar);
    }
  }

  if (archiveSlot >= 0) {
    ArchiveTableEntry* archive = archiveTable[archiveSlot];
    ArchiveFileEntry entry;
    if (!FindArchiveEntry(&archive->state, innerPath, &entry)) {
      ReleaseReference(archiveSlot);
      FreeFileSlot(slot);
      return 0;  // the archive that serves the path lacks the file
    }
    record->inArchive = 1;
    record->archiveIndex = archiveSlot;
    record->cursor = MakeArchiveEntryCursor(&archive->state, entry);
    ++openFileCount;
    return ArchiveHandleTag | static_cast<uint32_t>(slot);
  }

  PlainFileRecord* plain = PlainFileOpen(path, 0, 1);
  if (!plain) {
    FreeFileSlot(slot);
    return 0;
  }
  record->inArchive = 0;
  record->plainFile = plain;
  ++openFileCount;
  return ArchiveHandleTag | static_cast<uint32_t>(slot);
}

int ArchiveFileClose(KitFileHandle handle) {
  ArchiveFileRecord* record = RecordOf(handle);
  if (!record) return -1;
  if (record->inArchive) {
    ReleaseReference(record->archiveIndex);
  } else {
    PlainFileClose(record->plainFile);
  }
  FreeFileSlot(static_cast<int>(handle & ~ArchiveHandleTag));
  --openFileCount;
  return 0;
}

int64_t ArchiveFileTell(KitFileHandle handle) {
  ArchiveFileRecord* record = RecordOf(handle);
  if (!record) return -1;
  return record->inArchive ? record->cursor.position : PlainFileTell(record->plainFile);
}

int ArchiveFileSeek(KitFileHandle handle, int64_t offset, int origin) {
  ArchiveFileRecord* record = RecordOf(handle);
  if (!record) return -1;
  if (record->inArchive) return SeekArchiveEntry(&record->cursor, offset, origin);
  return PlainFileSeek(record->plainFile, offset, origin);
}

size_t ArchiveFileRead(void* buffer, size_t itemSize, size_t itemCount, KitFileHandle handle) {
  ArchiveFileRecord* record = RecordOf(handle);
  if (!record) return static_cast<size_t>(-1);
  if (!record->inArchive) return PlainFileRead(buffer, itemSize, itemCount, record->plainFile);
  // An entry holds at most 4 GiB - 1 bytes, so a larger request is cut there.
  size_t length;
  if (__builtin_mul_overflow(itemSize, itemCount, &length) || length > UINT32_MAX) {
    length = UINT32_MAX;
  }
  if (length != 0 && !buffer) return 0;
  return ReadArchiveEntry(&record->cursor, buffer, static_cast<uint32_t>(length));
}

int ArchiveFileEof(KitFileHandle handle) {
  ArchiveFileRecord* record = RecordOf(handle);
  if (!record) return -1;
  if (record->inArchive) return record->cursor.atEnd ? -1 : 0;
  return PlainFileEof(record->plainFile);
}

int ArchiveFileSetDir(const char* path) {
  if (path) SetCurrentDirectoryWindows(path);
  return 0;
}

int ArchiveFileGetDir(char* buffer) {
  if (buffer && GetCurrentDirectoryWindows(buffer, 256) < 0) buffer[0] = '\0';
  return 0;
}

const FileFunctionTable& ArchiveFileFunctions() {
  static const FileFunctionTable table = {
      ArchiveFileOpen, ArchiveFileClose, ArchiveFileTell,   ArchiveFileSeek,   ArchiveFileRead,
      ArchiveFileEof,  KitFileReady,     ArchiveFileSetDir, ArchiveFileGetDir,
  };
  return table;
}

ArchiveAccessCounts CurrentArchiveAccessCounts() {
  return ArchiveAccessCounts{openFileCount, openArchiveCount, archiveLoads};
}

void CloseAllArchiveAccess() {
  for (int slot = 0; slot < MaxArchiveFiles; ++slot) {
    if (archiveFileTable[slot]) ArchiveFileClose(ArchiveHandleTag | static_cast<uint32_t>(slot));
  }
  for (ArchiveTableEntry* entry : archiveTable) {
    if (entry) entry->refCount = 0;
  }
  ReleaseUnusedArchives();
  InitArchiveAccess();
}

void ObserveArchiveProbes(void (*observer)(const char*)) {
  probeObserver = observer;
}
