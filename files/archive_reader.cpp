// The .DXA reader: load, name keys, directory walk, entry lookup, and reading
// and seeking within one entry. Every offset, count and size taken from an
// archive is checked against the table block and the file before it is used:
// a damaged archive is refused at load, or its lookups find nothing.
#include "files/archive_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "common/sjis.h"

namespace {

// Reads are split into pieces of this size so that each piece is inverted
// while it is still in the cache.
constexpr size_t InvertChunkSize = 64 * 1024;

uint16_t LoadU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

ArchiveHeader DecodeHeader(const uint8_t* raw) {
  ArchiveHeader h;
  h.magic = LoadU16(raw);
  h.version = LoadU16(raw + 2);
  h.tableBlockSize = LoadU32(raw + 4);
  h.dataAreaOffset = LoadU32(raw + 8);
  h.tableBlockOffset = LoadU32(raw + 12);
  h.fileTableOffset = LoadU32(raw + 16);
  h.directoryTableOffset = LoadU32(raw + 20);
  return h;
}

// The table block must lie inside the file, both tables must begin inside
// the block, and the root record must fit in it.
bool HeaderFitsFile(const ArchiveHeader& h, int64_t fileSize) {
  const uint64_t blockSize = h.tableBlockSize;
  if (fileSize < 0 || uint64_t{h.tableBlockOffset} + blockSize > static_cast<uint64_t>(fileSize)) {
    return false;
  }
  if (h.fileTableOffset > blockSize) return false;
  return uint64_t{h.directoryTableOffset} + ArchiveDirectorySize <= blockSize;
}

bool DirectoryAt(const ArchiveState& s, uint32_t offset, ArchiveDirectory* out) {
  const uint64_t tableSize = uint64_t{s.header.tableBlockSize} - s.header.directoryTableOffset;
  if (uint64_t{offset} + ArchiveDirectorySize > tableSize) return false;
  const uint8_t* record = s.directoryTable + offset;
  out->parentOffset = LoadU32(record + 4);
  out->entryCount = LoadU32(record + 8);
  out->firstEntryOffset = LoadU32(record + 12);
  return true;
}

// The first of the directory's entries, or null when they do not all lie
// inside the table block.
const uint8_t* EntriesOf(const ArchiveState& s, const ArchiveDirectory& dir) {
  const uint64_t tableSize = uint64_t{s.header.tableBlockSize} - s.header.fileTableOffset;
  const uint64_t end =
      uint64_t{dir.firstEntryOffset} + uint64_t{dir.entryCount} * ArchiveFileEntrySize;
  if (end > tableSize) return nullptr;
  return s.fileTable + dir.firstEntryOffset;
}

ArchiveFileEntry DecodeEntry(const uint8_t* raw) {
  ArchiveFileEntry e;
  e.nameOffset = LoadU32(raw);
  e.attributes = LoadU32(raw + 4);
  e.dataAddress = LoadU32(raw + 32);
  e.dataSize = LoadU32(raw + 36);
  return e;
}

// Word count, then checksum, then the key words.
bool NameMatches(const ArchiveState& s, uint32_t nameOffset, const ArchiveNameKey& key) {
  const uint64_t blockSize = s.header.tableBlockSize;
  if (uint64_t{nameOffset} + 4 > blockSize) return false;
  const uint8_t* name = s.nameTable + nameOffset;
  if (LoadU16(name) != key.wordCount || LoadU16(name + 2) != key.checksum) return false;
  const uint64_t keyLength = uint64_t{key.wordCount} * 4;
  if (nameOffset + 4 + keyLength > blockSize) return false;
  return std::memcmp(name + 4, key.keyBytes, keyLength) == 0;
}

// The first entry of the current directory whose kind is wanted (directory or
// file) and whose name matches.
bool FindInCurrentDirectory(const ArchiveState& s, const ArchiveNameKey& key, bool wantDirectory,
                            ArchiveFileEntry* found) {
  ArchiveDirectory dir;
  if (!DirectoryAt(s, s.currentDirectory, &dir)) return false;
  const uint8_t* entries = EntriesOf(s, dir);
  if (!entries) return false;
  for (uint32_t i = 0; i < dir.entryCount; ++i) {
    const ArchiveFileEntry entry = DecodeEntry(entries + size_t{i} * ArchiveFileEntrySize);
    const bool isDirectory = (entry.attributes & ArchiveDirectoryFlag) != 0;
    if (isDirectory != wantDirectory) continue;
    if (NameMatches(s, entry.nameOffset, key)) {
      *found = entry;
      return true;
    }
  }
  return false;
}

// Offset of the last '\' that begins a character in path[0..length), or -1.
ptrdiff_t LastSeparator(const char* path, size_t length) {
  ptrdiff_t last = -1;
  for (size_t i = 0; i < length; i += SjisCharLength(path, i)) {
    if (path[i] == '\\') last = static_cast<ptrdiff_t>(i);
  }
  return last;
}

// ChangeArchiveDirectory over the first length bytes of path.
int ChangeDirectoryRange(ArchiveState* s, const char* path, size_t length) {
  if (length == 1 && path[0] == '.') return 0;
  if (length == 1 && path[0] == '\\') {
    s->currentDirectory = 0;
    return 0;
  }
  if (length == 2 && path[0] == '.' && path[1] == '.') {
    ArchiveDirectory dir, parent;
    if (!DirectoryAt(*s, s->currentDirectory, &dir)) return -1;
    if (dir.parentOffset == NoParentDirectory) return -1;
    if (!DirectoryAt(*s, dir.parentOffset, &parent)) return -1;
    s->currentDirectory = dir.parentOffset;
    return 0;
  }
  ArchiveNameKey key;
  if (LastSeparator(path, length) < 0) {
    if (MakeArchiveNameKey(path, &key) != 0) return -1;
    return EnterArchiveDirectory(s, key);
  }
  size_t i = 0;
  for (;;) {
    size_t count = 0;
    if (MakeArchiveNameKey(path + i, &key, &count) != 0) return -1;
    if (count == 0 && i < length && path[i] == '\\') {
      s->currentDirectory = 0;  // "\" at the start, or two in a row
    } else if (EnterArchiveDirectory(s, key) != 0) {
      return -1;
    }
    i += count;
    if (i >= length || (path[i] == '\\' && i + 1 == length)) return 0;
    ++i;
  }
}

}  // namespace

int MakeArchiveNameKey(const char* text, ArchiveNameKey* key, size_t* count) {
  size_t n = 0;
  uint16_t sum = 0;
  size_t i = 0;
  bool tooLong = false;
  while (text[i] != '\0' && text[i] != '\\') {
    const size_t length = SjisCharLength(text, i);
    if (n + length > MaxArchiveNameLength) tooLong = true;
    for (size_t k = 0; k < length; ++k) {
      uint8_t b = static_cast<uint8_t>(text[i + k]);
      if (length == 1) b = static_cast<uint8_t>(UpperAsciiLetter(static_cast<char>(b)));
      if (!tooLong) {
        key->keyBytes[n] = b;
        sum = static_cast<uint16_t>(sum + b);
      }
      ++n;
    }
    i += length;
  }
  if (count) *count = i;
  if (tooLong) {
    key->wordCount = 0;
    key->checksum = 0;
    return -1;
  }
  const size_t words = n / 4 + 1;
  std::memset(key->keyBytes + n, 0, words * 4 - n);
  key->wordCount = static_cast<uint16_t>(words);
  key->checksum = sum;
  return 0;
}

namespace {

// Whole blocks of words inverted many at a time: 128 bytes per pass in four
// AVX2 registers where the processor has them, else 64 bytes in four SSE2
// registers (every x86-64 has those), else 8 bytes at a time. Each gives how
// many bytes it did.
#if defined(__x86_64__)
__attribute__((target("avx2"))) size_t InvertBlocksAvx2(uint8_t* bytes, size_t n) {
  const __m256i ones = _mm256_set1_epi32(-1);
  size_t i = 0;
  for (; i + 128 <= n; i += 128) {
    auto* at = reinterpret_cast<__m256i*>(bytes + i);
    const __m256i a = _mm256_loadu_si256(at), b = _mm256_loadu_si256(at + 1);
    const __m256i c = _mm256_loadu_si256(at + 2), d = _mm256_loadu_si256(at + 3);
    _mm256_storeu_si256(at, _mm256_xor_si256(a, ones));
    _mm256_storeu_si256(at + 1, _mm256_xor_si256(b, ones));
    _mm256_storeu_si256(at + 2, _mm256_xor_si256(c, ones));
    _mm256_storeu_si256(at + 3, _mm256_xor_si256(d, ones));
  }
  return i;
}

size_t InvertBlocksSse2(uint8_t* bytes, size_t n) {
  const __m128i ones = _mm_set1_epi32(-1);
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    auto* at = reinterpret_cast<__m128i*>(bytes + i);
    const __m128i a = _mm_loadu_si128(at), b = _mm_loadu_si128(at + 1);
    const __m128i c = _mm_loadu_si128(at + 2), d = _mm_loadu_si128(at + 3);
    _mm_storeu_si128(at, _mm_xor_si128(a, ones));
    _mm_storeu_si128(at + 1, _mm_xor_si128(b, ones));
    _mm_storeu_si128(at + 2, _mm_xor_si128(c, ones));
    _mm_storeu_si128(at + 3, _mm_xor_si128(d, ones));
  }
  return i;
}

const bool haveAvx2 = [] {
  __builtin_cpu_init();  // this may run before the other static constructors
  return __builtin_cpu_supports("avx2") != 0;
}();

size_t InvertBlocks(uint8_t* bytes, size_t n) {
  return haveAvx2 ? InvertBlocksAvx2(bytes, n) : InvertBlocksSse2(bytes, n);
}
#else
size_t InvertBlocks(uint8_t* bytes, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, bytes + i, 8);
    w = ~w;
    std::memcpy(bytes + i, &w, 8);
  }
  return i;
}
#endif

}  // namespace

void InvertBytes(void* buffer, size_t n) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  // Whole words first (many at once), then the 0-3 bytes that remain; the
  // result is the same as one word at a time.
  size_t i = InvertBlocks(bytes, n);
  const size_t wordBytes = n / 4 * 4;
  for (; i < wordBytes; i += 4) {
    uint32_t w;
    std::memcpy(&w, bytes + i, 4);
    w = ~w;
    std::memcpy(bytes + i, &w, 4);
  }
  for (; i < n; ++i) bytes[i] = static_cast<uint8_t>(~bytes[i]);
}

void ReadInverted(PlainFileRecord* file, size_t n, void* buffer) {
  if (n == 0) return;
  auto* bytes = static_cast<uint8_t*>(buffer);
  const int64_t left = PlainFileSize(file) - PlainFileTell(file);
  if (n > InvertChunkSize && left >= 0 && static_cast<uint64_t>(left) >= n) {
    // All n bytes are there: read them piece by piece, inverting each while
    // it is hot. The result is the same as one read of one n-byte item.
    size_t done = 0;
    while (done < n) {
      const size_t piece = std::min(InvertChunkSize, n - done);
      if (PlainFileRead(bytes + done, piece, 1, file) != 1) break;
      InvertBytes(bytes + done, piece);
      done += piece;
    }
    if (done < n) InvertBytes(bytes + done, n - done);
    return;
  }
  PlainFileRead(buffer, n, 1, file);
  InvertBytes(buffer, n);
}

int LoadArchive(ArchiveState* state, const char* path) {
  if (!state || state->archiveFile || !path) return -1;
  PlainFileRecord* file = PlainFileOpen(path, 0, 1);
  if (!file) return -1;
  uint8_t raw[ArchiveHeaderSize] = {};  // a file shorter than the header leaves it zero
  ReadInverted(file, sizeof raw, raw);
  const ArchiveHeader header = DecodeHeader(raw);
  const int64_t size = PlainFileSize(file);
  auto refuse = [&](uint8_t* block) {
    delete[] block;
    PlainFileClose(file);
    *state = ArchiveState{};
    return -1;
  };
  if (header.magic != ArchiveMagic || header.version != ArchiveVersion) return refuse(nullptr);
  if (!HeaderFitsFile(header, size)) return refuse(nullptr);
  uint8_t* block = new (std::nothrow) uint8_t[header.tableBlockSize];
  if (!block) return refuse(nullptr);
  if (PlainFileSeek(file, header.tableBlockOffset, 0) != 0) return refuse(block);
  ReadInverted(file, header.tableBlockSize, block);
  state->header = header;
  state->archiveFile = file;
  state->tableBlock = block;
  state->nameTable = block;
  state->fileTable = block + header.fileTableOffset;
  state->directoryTable = block + header.directoryTableOffset;
  state->currentDirectory = 0;
  state->archiveSize = size;
  return 0;
}

int CloseArchive(ArchiveState* state) {
  if (!state || !state->archiveFile) return 0;
  PlainFileClose(state->archiveFile);
  delete[] state->tableBlock;
  *state = ArchiveState{};
  return 0;
}

int EnterArchiveDirectory(ArchiveState* state, const ArchiveNameKey& key) {
  ArchiveFileEntry entry;
  if (!state || !state->tableBlock) return -1;
  if (!FindInCurrentDirectory(*state, key, true, &entry)) return -1;
  ArchiveDirectory target;
  if (!DirectoryAt(*state, entry.dataAddress, &target)) return -1;  // record outside the table
  state->currentDirectory = entry.dataAddress;
  return 0;
}

int ChangeArchiveDirectory(ArchiveState* state, const char* path) {
  if (!state || !state->tableBlock || !path) return -1;
  return ChangeDirectoryRange(state, path, std::strlen(path));
}

bool FindArchiveEntry(ArchiveState* state, const char* path, ArchiveFileEntry* entry) {
  if (!state || !state->tableBlock || !path || !entry) return false;
  const uint32_t remembered = state->currentDirectory;
  const size_t length = std::strlen(path);
  const char* fileName = path;
  const ptrdiff_t last = LastSeparator(path, length);
  if (last >= 0) {
    if (ChangeDirectoryRange(state, path, static_cast<size_t>(last) + 1) != 0) {
      state->currentDirectory = remembered;
      return false;
    }
    fileName = path + last + 1;
  }
  bool found = false;
  ArchiveNameKey key;
  if (*fileName != '\0' && MakeArchiveNameKey(fileName, &key) == 0) {
    found = FindInCurrentDirectory(*state, key, false, entry);
  }
  state->currentDirectory = remembered;
  return found;
}

ArchiveEntryCursor MakeArchiveEntryCursor(ArchiveState* state, const ArchiveFileEntry& entry) {
  return ArchiveEntryCursor{state, entry, 0, 0};
}

uint32_t ReadArchiveEntry(ArchiveEntryCursor* cursor, void* buffer, uint32_t length) {
  if (cursor->atEnd == 1) return 0;
  const int64_t size = cursor->entry.dataSize;
  if (cursor->position >= size) {
    cursor->atEnd = 1;
    return 0;
  }
  int64_t n = std::min<int64_t>(length, size - cursor->position);
  ArchiveState* archive = cursor->archive;
  const int64_t offset =
      int64_t{archive->header.dataAreaOffset} + cursor->entry.dataAddress + cursor->position;
  // Data that run past the end of the archive file are not there.
  const int64_t there = offset < archive->archiveSize ? archive->archiveSize - offset : 0;
  if (n > there) {
    n = there;
    if (n == 0) {
      cursor->atEnd = 1;
      return 0;
    }
  }
  if (n == 0) return 0;
  if (PlainFileTell(archive->archiveFile) != offset) PlainFileSeek(archive->archiveFile, offset, 0);
  ReadInverted(archive->archiveFile, static_cast<size_t>(n), buffer);
  cursor->position += n;
  cursor->atEnd = 0;
  return static_cast<uint32_t>(n);
}

int SeekArchiveEntry(ArchiveEntryCursor* cursor, int64_t offset, int origin) {
  const int64_t size = cursor->entry.dataSize;
  const int64_t base = origin == 1 ? cursor->position : origin == 2 ? size : 0;
  int64_t target;
  if (offset > size) {
    target = size;  // past the end whatever the base; also keeps the sum from overflowing
  } else if (offset < -size) {
    target = 0;
  } else {
    target = std::clamp<int64_t>(base + offset, 0, size);
  }
  cursor->position = target;
  cursor->atEnd = 0;
  return 0;
}
