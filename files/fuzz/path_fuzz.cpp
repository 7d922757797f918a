// Feeds arbitrary bytes to the full-path maker as a path and as a current
// directory: the result always fits its buffer and is terminated.
#include <cstdint>
#include <cstring>
#include <string>

#include "files/archive_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string path = text.c_str();  // up to the first zero byte
  char full[FullPathSize];
  MakeFullPathIn("C:\\GAME\\BIN", path.c_str(), full);
  if (std::memchr(full, '\0', sizeof full) == nullptr) __builtin_trap();
  MakeFullPathIn(path.c_str(), "..\\x\\.\\y", full);
  if (std::memchr(full, '\0', sizeof full) == nullptr) __builtin_trap();
  const size_t split = path.size() / 2;
  MakeFullPathIn(path.substr(0, split).c_str(), path.c_str() + split, full);
  if (std::memchr(full, '\0', sizeof full) == nullptr) __builtin_trap();
  return 0;
}
