#include "filename.h"

#include <dirent.h>
#include <sys/stat.h>

#include "sjis.h"

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The entry of directory dir whose name equals name without regard to ASCII
// case, or name itself when there is none (or when it exists as written).
std::string MatchInDirectory(const std::string& dir, const std::string& name) {
  const std::string base = dir.empty() ? std::string(".") : dir;
  const std::string exact = dir.empty() ? name : (dir == "/" ? "/" + name : dir + "/" + name);
  if (Exists(exact)) return name;
  DIR* d = opendir(base.c_str());
  if (!d) return name;
  std::string found = name;
  while (dirent* e = readdir(d)) {
    if (NamesMatchIgnoringCase(e->d_name, name.c_str())) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

}  // namespace

std::string FoldNameCase(const std::string& name) {
  std::string folded = name;
  for (size_t i = 0; i < folded.size(); i += SjisCharLength(folded.c_str(), i)) {
    folded[i] = UpperAsciiLetter(folded[i]);
  }
  return folded;
}

bool NamesMatchIgnoringCase(const char* a, const char* b) {
  for (size_t i = 0;;) {
    const size_t length = SjisCharLength(a, i);
    if (SjisCharLength(b, i) != length) return false;
    if (length == 2) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;  // a pair never folds
    } else {
      if (UpperAsciiLetter(a[i]) != UpperAsciiLetter(b[i])) return false;
      if (a[i] == '\0') return true;
    }
    i += length;
  }
}

std::string FindPathIgnoringCase(const std::string& path) {
  // Split on both separators; the second byte of a Shift-JIS pair is never one.
  std::string result;
  bool absolute = false;
  size_t i = 0;
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) {
    absolute = true;
    result = "/";
    i = 1;
  }
  std::string component;
  auto flush = [&](bool last) {
    if (component.empty()) return;
    std::string dir = result;
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    std::string name =
        (component == "." || component == "..") ? component : MatchInDirectory(dir, component);
    if (!result.empty() && result.back() != '/') result += '/';
    result += name;
    component.clear();
    (void)last;
  };
  while (i < path.size()) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (IsSjisLeadByte(c) && i + 1 < path.size()) {
      component += path[i];
      component += path[i + 1];
      i += 2;
      continue;
    }
    if (c == '/' || c == '\\') {
      flush(false);
      ++i;
      continue;
    }
    component += path[i];
    ++i;
  }
  flush(true);
  if (result.empty() && !absolute) result = ".";
  return result;
}

FILE* OpenFileIgnoringCase(const char* path, const char* mode) {
  if (!path) return nullptr;
  return std::fopen(FindPathIgnoringCase(path).c_str(), mode);
}
