// File names with Windows rules on this machine: '\' and '/' both separate,
// and each component is found without regard to case. Every lookup asks the
// disk, except inside a load batch (below).
#pragma once

#include <cstdio>
#include <string>

// Names compare without regard to case as Windows does for this system's
// Shift-JIS names: only the single-byte letters a-z and A-Z fold; both bytes of
// a two-byte character compare as they are (0x83 0x61 is not 0x83 0x41).
std::string FoldNameCase(const std::string& name);  // a-z upper-cased outside pairs
bool NamesMatchIgnoringCase(const char* a, const char* b);

// Turns a relative or absolute path written with '\' or '/' into a host path.
// Each component that exists under another case is replaced by the name on
// disk; a component that does not exist is kept as given, so a file created
// through the result gets the name as the caller wrote it.
std::string FindPathIgnoringCase(const std::string& path);

// fopen through FindPathIgnoringCase: "Key.ini" opens the key.ini on disk.
FILE* OpenFileIgnoringCase(const char* path, const char* mode);

// The components of rest (relative, written with '\' or '/') found below
// folder, a host folder taken as it stands ("" for the current directory),
// joined with '/'. Empty components are skipped. *missing (when given) is set
// when a kept listing of the load batch shows that a component is not there,
// so nothing by that path can be opened; it is false whenever the disk was
// asked.
std::string FindNamesIgnoringCase(const std::string& folder, const char* rest, bool* missing);

// The host's current directory, asked of the system; "" when it cannot be
// read. Valid until the next call on this thread.
const std::string& CurrentHostFolder();

// While one lives, CurrentHostFolder on the calling thread gives the folder
// read when it began: one operation (an open with its probes) asks once and
// names everything against that one directory.
struct OneCurrentDirectory {
  OneCurrentDirectory();
  ~OneCurrentDirectory();
  OneCurrentDirectory(const OneCurrentDirectory&) = delete;
  OneCurrentDirectory& operator=(const OneCurrentDirectory&) = delete;
  std::string folder;
  const std::string* outer;
};

// --- Load batch ---------------------------------------------------------------
// Between BeginFileLoadBatch and the matching EndFileLoadBatch, the lookups of
// the calling thread read each absolute folder once and answer from that
// listing: the batch is one operation (such as the game's images and their
// mask probes, loaded in one go), and sees the folders as they were when it
// first looked into them. The listings are dropped when the outermost batch
// ends; outside a batch, and on other threads, every lookup asks the disk. A
// folder with more than MaxBatchFolderNames names, or one that would take the
// batch past MaxBatchNames, is asked directly each time.
constexpr size_t MaxBatchFolderNames = 16384;
constexpr size_t MaxBatchNames = 65536;
// A batch also reads the current directory once, at its first need, and
// names everything against it until the directory is changed through this
// layer (CurrentDirectoryChanged).
void BeginFileLoadBatch();  // batches nest; only the outermost one keeps listings
void EndFileLoadBatch();
bool FileLoadBatchOpen();  // whether the calling thread is inside a batch
// A number of the calling thread's outermost open batch, never given to
// another batch; 0 outside a batch. What is known for a batch is known
// while this stays the same.
uint64_t FileLoadBatchSerial();
// The layer changed the process's current directory: a batch reads it anew.
void CurrentDirectoryChanged();

struct FileLoadBatch {
  FileLoadBatch() { BeginFileLoadBatch(); }
  ~FileLoadBatch() { EndFileLoadBatch(); }
  FileLoadBatch(const FileLoadBatch&) = delete;
  FileLoadBatch& operator=(const FileLoadBatch&) = delete;
};
