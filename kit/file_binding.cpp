// Which file-operation table the kit's loaders use, and the start directory
// that EndKit gives back.
#include <cstring>

#include "archive/archive_files.h"
#include "kit/files.h"
#include "kit/internal.h"

namespace {

char startDirectory[256];
bool startDirectoryKnown = false;

}  // namespace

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
