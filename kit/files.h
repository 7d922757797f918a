// The kit's file-operation table: the one its loaders open every data file
// through. StartKit binds it to the archive-aware operations of files/.
#pragma once

#include "files/files.h"

// The table the kit's loaders use now.
const FileFunctionTable& KitFileFunctions();
void BindKitFileFunctions(const FileFunctionTable& table);
