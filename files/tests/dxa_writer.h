// A small .DXA writer for tests, fuzz seeds and benchmarks. The system itself
// only reads archives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One file (or, with a path ending in a separator, one empty directory) of an
// archive. Paths use '\' or '/'; names keep their case, the keys are upper-case.
struct DxaItem {
  std::string path;
  std::string bytes;
};

// Offsets of the pieces of an archive, as BuildDxaPlain laid them out.
struct DxaLayout {
  uint32_t dataAreaOffset;
  uint32_t tableBlockOffset;
  uint32_t tableBlockSize;
  uint32_t fileTableOffset;       // within the table block
  uint32_t directoryTableOffset;  // within the table block
};

// The archive's bytes before inversion: what the reader sees after it.
std::string BuildDxaPlain(const std::vector<DxaItem>& items, DxaLayout* layout = nullptr);
std::string Inverted(const std::string& bytes);
bool WriteBytes(const std::string& hostPath, const std::string& bytes);
// Builds, inverts and writes an archive.
bool WriteDxa(const std::string& hostPath, const std::vector<DxaItem>& items);
// Every file under a host folder, with paths relative to it.
std::vector<DxaItem> CollectFolder(const std::string& hostFolder);

uint32_t GetU32(const std::string& bytes, size_t offset);
void PutU32(std::string& bytes, size_t offset, uint32_t value);
