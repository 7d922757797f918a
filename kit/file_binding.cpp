// Which file-operation table the kit's loaders use, the start directory that
// EndKit gives back, and the load batches the game asks for.
#include <cstring>

#include "files/archive_files.h"
#include "files/filename.h"
#include "kit/files.h"
#include "kit/internal.h"
#include "kit/kit.h"

namespace {

FileFunctionTable boundTable = PlainFileFunctions();
char startDirectory[256];
bool startDirectoryKnown = false;

}  // namespace

const FileFunctionTable& KitFileFunctions() {
  return boundTable;
}

void BindKitFileFunctions(const FileFunctionTable& table) {
  boundTable = table;
}

// The one place that chooses the loaders' file layer (StartKit calls it
// before it records the start directory): every file the kit opens may come
// from a .DXA archive named after a folder of its path, else the plain file.
void BindKitFileTable() {
  InitArchiveAccess();
  BindKitFileFunctions(ArchiveFileFunctions());
}

// Its counterpart at EndKit, after the start directory is back: archives that
// no handle uses are closed.
void ReleaseKitFileTable() {
  EndArchiveAccess();
}

void RecordStartDirectory() {
  std::memset(startDirectory, 0, sizeof startDirectory);
  KitFileFunctions().getDirectory(startDirectory);
  startDirectory[sizeof startDirectory - 1] = '\0';
  startDirectoryKnown = startDirectory[0] != '\0';
}

void RestoreStartDirectory() {
  if (startDirectoryKnown) KitFileFunctions().setDirectory(startDirectory);
}

// The game loads its images in one go; the folders on their paths (and on
// the archive probes before them) are read once for all of those opens.
int BeginLoadBatch() {
  BeginFileLoadBatch();
  return 0;
}

int EndLoadBatch() {
  EndFileLoadBatch();
  return 0;
}
