// Reader of the kit's .DXA archive format: one file that stands in for a
// directory of data files. Every byte on disk is stored inverted (b ^ 0xFF);
// all values here are the values after inversion. The system only reads
// archives; it holds no writer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/files.h"

constexpr uint16_t ArchiveMagic = 0x5844;  // "DX"
constexpr uint16_t ArchiveVersion = 1;
constexpr uint32_t ArchiveDirectoryFlag = 0x10;
constexpr uint32_t NoParentDirectory = 0xFFFFFFFFu;
constexpr size_t ArchiveHeaderSize = 24;
constexpr size_t ArchiveFileEntrySize = 40;
constexpr size_t ArchiveDirectorySize = 16;
constexpr size_t ArchiveNameKeyArea = 1024;
constexpr size_t MaxArchiveNameLength = 255;  // longer names are refused

// At file offset 0.
struct ArchiveHeader {
  uint16_t magic;
  uint16_t version;
  uint32_t tableBlockSize;
  uint32_t dataAreaOffset;
  uint32_t tableBlockOffset;
  uint32_t fileTableOffset;       // within the table block
  uint32_t directoryTableOffset;  // within the table block
};

// One 40-byte entry of the file table, decoded.
struct ArchiveFileEntry {
  uint32_t nameOffset;   // of its name entry, from the table block's start
  uint32_t attributes;   // ArchiveDirectoryFlag marks a directory
  uint32_t dataAddress;  // file: from the data area; directory: its record in the directory table
  uint32_t dataSize;     // file: bytes of data
};

// The 16 bytes of a directory record that the reader uses, decoded.
struct ArchiveDirectory {
  uint32_t parentOffset;  // NoParentDirectory for the root
  uint32_t entryCount;
  uint32_t firstEntryOffset;  // from the file table's start
};

// Search key of one name: upper-cased, zero-filled to whole 4-byte words.
struct ArchiveNameKey {
  uint8_t keyBytes[ArchiveNameKeyArea];
  uint16_t checksum;
  uint16_t wordCount;
};

// One loaded archive; all zero when empty.
struct ArchiveState {
  ArchiveHeader header;
  PlainFileRecord* archiveFile;  // open while loaded
  uint8_t* tableBlock;           // read whole and inverted; owned
  const uint8_t* fileTable;
  const uint8_t* directoryTable;
  const uint8_t* nameTable;
  uint32_t currentDirectory;  // record offset in the directory table; lookups start here
  int64_t archiveSize;        // bytes in the archive file when it was opened
};

// Reading state of one open entry.
struct ArchiveEntryCursor {
  ArchiveState* archive;
  ArchiveFileEntry entry;
  int32_t atEnd;     // 1 once a read found no bytes left
  int64_t position;  // 0..entry.dataSize
};

// Key of the first component of text (up to '\' or the end). count, when
// given, receives the bytes the component took. 0, or -1 when the component
// is longer than MaxArchiveNameLength (the key is then empty).
int MakeArchiveNameKey(const char* text, ArchiveNameKey* key, size_t* count = nullptr);

// Reads n bytes as one item of n bytes (all or none) and inverts them.
void ReadInverted(PlainFileRecord* file, size_t n, void* buffer);

// Inverts n bytes in place: 4-byte words first, then the remaining bytes.
void InvertBytes(void* buffer, size_t n);

int LoadArchive(ArchiveState* state, const char* path);  // 0, or -1 (state stays empty)
int CloseArchive(ArchiveState* state);                   // 0; empty afterwards

int EnterArchiveDirectory(ArchiveState* state, const ArchiveNameKey& key);  // 0 or -1
int ChangeArchiveDirectory(ArchiveState* state, const char* path);          // 0 or -1
// The file that path names (relative to the current directory, '\' only,
// upper-case); false for a missing file or directory, or a path that names a
// directory. The current directory is always restored.
bool FindArchiveEntry(ArchiveState* state, const char* path, ArchiveFileEntry* entry);

// A cursor at the start of entry.
ArchiveEntryCursor MakeArchiveEntryCursor(ArchiveState* state, const ArchiveFileEntry& entry);
uint32_t ReadArchiveEntry(ArchiveEntryCursor* cursor, void* buffer, uint32_t length);
// Origin 1 from the position, 2 from the end, any other from the start; the
// result is clamped to 0..dataSize. Always 0.
int SeekArchiveEntry(ArchiveEntryCursor* cursor, int64_t offset, int origin);
