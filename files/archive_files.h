// The archive-aware file layer under the kit's loaders. For each directory on
// a path, from the drive down, it looks for an archive named after the
// directory with the extension DXA and serves the file from the first one
// found; only when none is found does it open the plain file. Every handle it
// gives carries ArchiveHandleTag; 0 means failure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/files.h"

constexpr uint32_t ArchiveHandleTag = 0xF0000000u;
constexpr int MaxArchiveFiles = 512;
constexpr int MaxArchives = 512;
constexpr size_t FullPathSize = 256;          // 255 bytes and the terminator
constexpr size_t CurrentDirectorySize = 260;  // as read from the platform
constexpr size_t ArchivePathSize = 256;       // with its extension and terminator

int InitArchiveAccess();  // empties both tables, both counts and the cache; 0
int EndArchiveAccess();   // closes every archive that no handle uses; 0

// The eight operations of this layer plus the kit's KitFileReady, in the
// kit's table order.
const FileFunctionTable& ArchiveFileFunctions();

KitFileHandle ArchiveFileOpen(const char* path, int unused1, int unused2);
int ArchiveFileClose(KitFileHandle handle);
int64_t ArchiveFileTell(KitFileHandle handle);
int ArchiveFileSeek(KitFileHandle handle, int64_t offset, int origin);
// Archive entry: the BYTES delivered; plain file: the whole ITEMS read.
// (size_t)-1 for an invalid handle.
size_t ArchiveFileRead(void* buffer, size_t itemSize, size_t itemCount, KitFileHandle handle);
int ArchiveFileEof(KitFileHandle handle);
int ArchiveFileSetDir(const char* path);
int ArchiveFileGetDir(char* buffer);  // 256 bytes

// The absolute, upper-case form of path (or of the current directory when
// path is null), with "." and ".." folded and "\" as the only separator.
// 0, or -1 for an empty component (fullPath then holds what was built before
// it) or a path that does not fit (fullPath is then empty).
int MakeFullPath(const char* path, char fullPath[FullPathSize]);
// The same against a given current directory in Windows form.
int MakeFullPathIn(const char* currentDirectory, const char* path, char fullPath[FullPathSize]);

// The ArchiveTable slot of the archive at archivePath with one more reference,
// loading it when it is not in the table yet; -1 when it is missing, refused,
// or the table is full of archives in use.
int OpenArchive(const char* archivePath, int slotHint);
void ReleaseUnusedArchives();

// For tests and benchmarks: what the layer holds now, and an observer that
// sees every archive path that an open asks OpenArchive for.
struct ArchiveAccessCounts {
  int openFiles;
  int openArchives;
  int archiveLoads;  // successful loads since InitArchiveAccess
};
ArchiveAccessCounts CurrentArchiveAccessCounts();
// Closes every open handle and every archive, then empties the tables.
void CloseAllArchiveAccess();
void ObserveArchiveProbes(void (*observer)(const char* archivePath));
