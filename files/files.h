// Plain files under Windows path rules, the drive table that shows this
// machine's folders as Windows paths, and the type of the kit's table of nine
// file operations through which its loaders open every data file.
#pragma once

#include <cstddef>
#include <cstdint>

// --- Drive table ------------------------------------------------------------
// A Windows path "C:\GAME\X.BMP" names the host path <root of C:>/GAME/X.BMP.
// By default there is one drive, C:, whose root is "/". Tests map a letter to
// a temporary folder. The components below a drive's root (or below the
// current directory) are found without regard to the case of single-byte
// letters; the root itself is taken as it stands. The table is set up at
// start (and by tests) before any file is opened, from one thread; the
// lookups only read it.

void ResetDriveTable();                           // C: -> "/" only
int MapDrive(char letter, const char* hostRoot);  // 0, or -1 for a bad letter
// The host path for a Windows path (absolute, drive-relative or relative to the
// current directory, which a relative one stays outside a load batch); false
// when it names no mapped drive or does not fit.
bool WindowsPathToHost(const char* path, char* out, size_t outSize);

// Current directory in Windows form, such as "C:\GAME", asked of the system
// at each call (inside a load batch, once for the batch). Gives the number
// of bytes written without the terminator, or -1 when it does not fit,
// cannot be read or lies on no mapped drive.
int GetCurrentDirectoryWindows(char* buffer, size_t size);
int SetCurrentDirectoryWindows(const char* path);  // 0, or -1

// --- Plain files ------------------------------------------------------------

struct PlainFileRecord;  // opaque: the open file, its size at open, position, end flag

// Opens an existing file for reading; the two further arguments are ignored.
PlainFileRecord* PlainFileOpen(const char* path, int unused1, int unused2);
int PlainFileClose(PlainFileRecord* file);  // 0, or -1 when refused
int64_t PlainFileTell(PlainFileRecord* file);
int PlainFileSeek(PlainFileRecord* file, int64_t offset, int origin);  // 0 start, 1 cur, 2 end
// Reads whole items of itemSize bytes between the position and the size; gives
// the number of items read. With not even one whole item left it reads
// nothing, gives 0 and sets the end flag.
size_t PlainFileRead(void* buffer, size_t itemSize, size_t itemCount, PlainFileRecord* file);
int PlainFileEof(PlainFileRecord* file);  // -1 when the end flag is set, else 0
int64_t PlainFileSize(PlainFileRecord* file);
// Whether the listings of the calling thread's load batch show that nothing
// by path can be opened; false outside a batch and whenever the disk was asked.
bool PlainFileMissingInBatch(const char* path);

// --- The kit's table of nine file operations --------------------------------

using KitFileHandle = uint32_t;  // 0 means failure

struct FileFunctionTable {
  KitFileHandle (*open)(const char* path, int unused1, int unused2);
  int (*close)(KitFileHandle handle);
  int64_t (*tell)(KitFileHandle handle);
  int (*seek)(KitFileHandle handle, int64_t offset, int origin);
  size_t (*read)(void* buffer, size_t itemSize, size_t itemCount, KitFileHandle handle);
  int (*eof)(KitFileHandle handle);
  int (*ready)(KitFileHandle handle);  // always 1
  int (*setDirectory)(const char* path);
  int (*getDirectory)(char* buffer);  // 256 bytes
};

// A table that serves plain files only (no archives), with handles of its own.
const FileFunctionTable& PlainFileFunctions();
int KitFileReady(KitFileHandle handle);  // the kit's readiness check: always 1
