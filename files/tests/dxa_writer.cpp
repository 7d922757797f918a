/*
 * Builds a complete .DXA archive in memory from paths and contents, and can invert it and write it
 * to disk. BuildDxaPlain turns the paths into a tree of nodes, numbers the directories breadth
 * first, then walks them in that order to lay out data, names, file entries and directory records,
 * keeping offsets in the nodes for later passes. The result is a 24-byte header followed by those
 * four pieces, of which the last three form the table block. Inversion comes last, over the whole
 * archive.
 */
#include "files/tests/dxa_writer.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// Children are held by pointer so that a Node* stays valid when its parent's list grows. The last
// three fields are filled only during layout.
struct Node {
  std::string name;
  bool isDirectory = false;
  std::string bytes;
  std::vector<std::unique_ptr<Node>> children;
  uint32_t directoryIndex = 0;
  uint32_t nameOffset = 0;
  uint32_t dataAddress = 0;
};

// Shift-JIS lead bytes. The gap between the ranges leaves out half-width kana such as 0xB1, which
// are single bytes.
bool IsLead(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

std::vector<std::string> SplitPath(const std::string& path, bool* endsWithSeparator) {
  std::vector<std::string> parts;
  std::string part;
  *endsWithSeparator = false;
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (IsLead(c) && i + 1 < path.size()) {
      part += path[i];
      part += path[++i];
      *endsWithSeparator = false;
      continue;
    }
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
      *endsWithSeparator = true;
      continue;
    }
    part += path[i];
    *endsWithSeparator = false;
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// Pads with zeros to the next multiple of 4, adding at least one: 7 bytes become 8, and 4 also
// become 8.
std::string KeyOf(const std::string& name) {
  std::string key;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (IsLead(c) && i + 1 < name.size()) {
      key += name[i];
      key += name[++i];
    } else {
      key += static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
    }
  }
  key.resize((key.size() / 4 + 1) * 4, '\0');
  return key;
}

// Compares keys, so Card and CARD share one directory, spelled as first seen. A file of that name
// is passed over, which lets a file and a directory have the same name.
Node* ChildDirectory(Node* parent, const std::string& name) {
  for (auto& child : parent->children) {
    if (child->isDirectory && KeyOf(child->name) == KeyOf(name)) return child.get();
  }
  parent->children.push_back(std::make_unique<Node>());
  Node* made = parent->children.back().get();
  made->name = name;
  made->isDirectory = true;
  return made;
}

void PutU16(std::string& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

}  // namespace

// Little-endian. The cast keeps bytes from 0x80 up from being sign-extended over the bits already
// gathered.
uint32_t GetU32(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes[offset + k]);
  return v;
}

// The string must already hold offset + 4 bytes; nothing here grows it.
void PutU32(std::string& bytes, size_t offset, uint32_t value) {
  for (int k = 0; k < 4; ++k) bytes[offset + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
}

std::string BuildDxaPlain(const std::vector<DxaItem>& items, DxaLayout* layout) {
  Node root;
  root.isDirectory = true;
  for (const DxaItem& item : items) {
    bool directoryOnly = false;
    const std::vector<std::string> parts = SplitPath(item.path, &directoryOnly);
    Node* at = &root;
    for (size_t i = 0; i < parts.size(); ++i) {
      if (i + 1 < parts.size() || directoryOnly) {
        at = ChildDirectory(at, parts[i]);
      } else {
        // Files are not looked up first, so a path given twice makes two entries.
        at->children.push_back(std::make_unique<Node>());
        at->children.back()->name = parts[i];
        at->children.back()->bytes = item.bytes;
      }
    }
  }

  // Directories in breadth-first order; each one's entries are consecutive.
  std::vector<Node*> directories{&root};
  // Walks by index because the loop appends to the vector it is walking.
  for (size_t d = 0; d < directories.size(); ++d) {
    directories[d]->directoryIndex = static_cast<uint32_t>(d);
    for (auto& child : directories[d]->children) {
      if (child->isDirectory) directories.push_back(child.get());
    }
  }

  std::string data;
  std::string names;
  for (Node* dir : directories) {
    for (auto& child : dir->children) {
      child->nameOffset = static_cast<uint32_t>(names.size());
      const std::string key = KeyOf(child->name);
      uint16_t sum = 0;
      // A sum modulo 65536 over the padded key: CARD gives 0x43 + 0x41 + 0x52 + 0x44 = 0x011A.
      for (unsigned char c : key) sum = static_cast<uint16_t>(sum + c);
      std::string entry(4, '\0');
      PutU16(entry, 0, static_cast<uint16_t>(key.size() / 4));
      PutU16(entry, 2, sum);
      // The name as written follows the key; the reader never looks at it.
      names += entry + key + child->name;
      if (!child->isDirectory) {
        child->dataAddress = static_cast<uint32_t>(data.size());
        data += child->bytes;
      }
    }
  }

  std::string files;
  std::string records(directories.size() * 16, '\0');
  for (Node* dir : directories) {
    const size_t record = dir->directoryIndex * 16;
    PutU32(records, record, static_cast<uint32_t>(files.size()));  // not read
    PutU32(records, record + 8, static_cast<uint32_t>(dir->children.size()));
    PutU32(records, record + 12, static_cast<uint32_t>(files.size()));
    // Remains only in the root's record. The parents are filled in by a separate loop afterwards,
    // since a child's record is written after its parent's and this line would overwrite the
    // value.
    PutU32(records, record + 4, 0xFFFFFFFFu);
    for (auto& child : dir->children) {
      std::string entry(40, '\xAB');  // 24 bytes of times the reader ignores
      PutU32(entry, 0, child->nameOffset);
      PutU32(entry, 4, child->isDirectory ? 0x10u : 0x20u);
      if (child->isDirectory) {
        // A directory has no data, so this field holds the offset of its record in the directory
        // table.
        PutU32(entry, 32, child->directoryIndex * 16);
        PutU32(entry, 36, 0);
      } else {
        PutU32(entry, 32, child->dataAddress);
        PutU32(entry, 36, static_cast<uint32_t>(child->bytes.size()));
      }
      files += entry;
    }
  }
  for (Node* dir : directories) {
    for (auto& child : dir->children) {
      if (child->isDirectory)
        PutU32(records, child->directoryIndex * 16 + 4, dir->directoryIndex * 16);
    }
  }

  // For one file X holding abc, the block starts at 24 + 3 = 27. Its name takes 4 + 4 + 1 = 9
  // bytes, so the file table is at 9, the directory table at 9 + 40 = 49, and the block has 49 +
  // 16 = 65 bytes.
  DxaLayout l;
  l.dataAreaOffset = 24;
  l.tableBlockOffset = static_cast<uint32_t>(24 + data.size());
  l.fileTableOffset = static_cast<uint32_t>(names.size());
  l.directoryTableOffset = static_cast<uint32_t>(names.size() + files.size());
  l.tableBlockSize = static_cast<uint32_t>(names.size() + files.size() + records.size());
  if (layout) *layout = l;

  std::string out(24, '\0');
  PutU16(out, 0, 0x5844);
  PutU16(out, 2, 1);
  PutU32(out, 4, l.tableBlockSize);
  PutU32(out, 8, l.dataAreaOffset);
  PutU32(out, 12, l.tableBlockOffset);
  PutU32(out, 16, l.fileTableOffset);
  PutU32(out, 20, l.directoryTableOffset);
  return out + data + names + files + records;
}

// Its own inverse: applying it twice gives the first bytes back.
std::string Inverted(const std::string& bytes) {
  std::string out = bytes;
  for (char& c : out) c = static_cast<char>(~static_cast<unsigned char>(c));
  return out;
}

bool WriteBytes(const std::string& hostPath, const std::string& bytes) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool WriteDxa(const std::string& hostPath, const std::vector<DxaItem>& items) {
  return WriteBytes(hostPath, Inverted(BuildDxaPlain(items)));
}

std::vector<DxaItem> CollectFolder(const std::string& hostFolder) {
  namespace fs = std::filesystem;
  std::vector<DxaItem> items;
  for (const auto& entry : fs::recursive_directory_iterator(hostFolder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string relative = fs::relative(entry.path(), hostFolder).string();
    std::replace(relative.begin(), relative.end(), '/', '\\');
    items.push_back({relative, bytes.str()});
  }
  // Directory iteration has no fixed order; sorting makes the archive built from a folder
  // repeatable.
  std::sort(items.begin(), items.end(),
            [](const DxaItem& a, const DxaItem& b) { return a.path < b.path; });
  return items;
}
