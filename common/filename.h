// File names with Windows rules on this machine: '\' and '/' both separate,
// and each component is found without regard to ASCII case.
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
