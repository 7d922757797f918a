// Which file-operation table the kit's loaders use, and the start directory
// that EndKit gives back.
#include <cstring>

#include "kit/files.h"
#include "kit/internal.h"

namespace {

char startDirectory[256];
bool startDirectoryKnown = false;

}  // namespace

// The one place that chooses the loaders' file layer (StartKit calls it
// before it records the start directory).
void BindKitFileTable() {
  BindKitFileFunctions(PlainFileFunctions());
}

// Its counterpart at EndKit, after the start directory is back: a file layer
// with state of its own releases it here. Plain files keep none.
void ReleaseKitFileTable() {}

void RecordStartDirectory() {
  std::memset(startDirectory, 0, sizeof startDirectory);
  KitFileFunctions().getDirectory(startDirectory);
  startDirectory[sizeof startDirectory - 1] = '\0';
  startDirectoryKnown = startDirectory[0] != '\0';
}

void RestoreStartDirectory() {
  if (startDirectoryKnown) KitFileFunctions().setDirectory(startDirectory);
}
