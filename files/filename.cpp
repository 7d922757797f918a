// Names found without regard to case. Each lookup asks the disk: a name that
// exists as written is taken, else its folder is read for a name that differs
// only in case. Inside a load batch the folders' listings are read once per
// batch and kept by the thread that opened it, so a batch that probes many
// names in the same folders reads each folder once.
#include "files/filename.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <unordered_map>

#include "common/sjis.h"

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  std::string joined = folder;
  if (folder != "/") joined += '/';
  return joined.append(name);
}

// The entry of folder dir ("" for the current directory) whose name equals
// name without regard to case, or name itself when there is none (or when it
// exists as written).
std::string MatchInDirectory(const std::string& dir, const std::string& name) {
  if (Exists(Join(dir, name))) return name;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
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

// --- The load batch -------------------------------------------------------------

struct FolderListing {
  bool kept;  // false: too big for the batch, asked directly each time
  std::unordered_map<std::string, unsigned char> exact;  // name -> dirent type
  std::unordered_map<std::string, std::string> folded;   // folded name -> first such name
};

// Private to the thread that opened the batch: no other thread reads it, and
// a child forked inside a batch carries its own copy.
struct LoadBatch {
  int depth = 0;
  size_t names = 0;
  std::unordered_map<std::string, FolderListing> listings;  // by absolute host folder
};
thread_local LoadBatch batch;

// The batch's listing of an absolute folder, read now when the batch has not
// read it yet; null when it keeps none (too big, or the folder cannot be read).
const FolderListing* BatchListing(const std::string& folder) {
  const auto it = batch.listings.find(folder);
  if (it != batch.listings.end()) return it->second.kept ? &it->second : nullptr;
  DIR* d = opendir(folder.c_str());
  if (!d) return nullptr;
  FolderListing listing;
  listing.kept = true;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (listing.exact.size() == MaxBatchFolderNames ||
        batch.names + listing.exact.size() == MaxBatchNames) {
      listing = FolderListing{};  // noted as too big, so it is not read again
      break;
    }
    listing.exact.emplace(name, e->d_type);
    listing.folded.emplace(FoldNameCase(name), name);  // the first in folder order wins
  }
  closedir(d);
  batch.names += listing.exact.size();
  const FolderListing& stored = batch.listings.emplace(folder, std::move(listing)).first->second;
  return stored.kept ? &stored : nullptr;
}

bool IsNoFolder(unsigned char type) {
  return type == DT_REG || type == DT_FIFO || type == DT_CHR || type == DT_BLK || type == DT_SOCK;
}

}  // namespace

void BeginFileLoadBatch() {
  ++batch.depth;
}

void EndFileLoadBatch() {
  if (batch.depth == 0 || --batch.depth > 0) return;
  batch.listings.clear();
  batch.names = 0;
}

bool FileLoadBatchOpen() {
  return batch.depth > 0;
}

std::string CurrentHostFolder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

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

std::string FindNamesIgnoringCase(const std::string& folder, const char* rest, bool* missing) {
  if (missing) *missing = false;
  if (!rest) rest = "";
  // A batch keys its listings by absolute folder, so it names the current
  // directory; outside a batch a relative lookup reads "." itself.
  const std::string base = folder.empty() && batch.depth > 0 ? CurrentHostFolder() : folder;
  bool listed = batch.depth > 0 && !base.empty() && base[0] == '/';
  std::string here = base;  // the folder that holds the next component, while listed
  std::string names;
  bool gone = false;
  std::string component;
  auto take = [&](bool last) {
    if (component.empty()) return;
    std::string name = component;
    if (gone) {
      // Below a name that is not there nothing is looked for.
    } else if (component == "." || component == "..") {
      listed = false;  // the folder above a link is not the one above its name
    } else if (const FolderListing* listing = listed ? BatchListing(here) : nullptr) {
      unsigned char type = DT_UNKNOWN;
      const auto exact = listing->exact.find(component);
      if (exact != listing->exact.end()) {
        type = exact->second;
      } else if (const auto folded = listing->folded.find(FoldNameCase(component));
                 folded != listing->folded.end()) {
        name = folded->second;
        type = listing->exact.at(name);
      } else {
        gone = true;
      }
      if (!gone && !last && IsNoFolder(type)) gone = true;  // a file holds no names
    } else {
      name = MatchInDirectory(Join(base, names), component);
    }
    if (listed) here = Join(here, name);
    names = names.empty() ? name : names + "/" + name;
    component.clear();
  };
  // Split on both separators; the second byte of a Shift-JIS pair is never one.
  for (size_t i = 0; rest[i] != '\0';) {
    const size_t length = SjisCharLength(rest, i);
    if (length == 1 && (rest[i] == '/' || rest[i] == '\\')) {
      take(false);
      ++i;
      continue;
    }
    component.append(rest + i, length);
    i += length;
  }
  take(true);
  if (missing) *missing = gone;
  return names;
}

std::string FindPathIgnoringCase(const std::string& path) {
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) {
    return "/" + FindNamesIgnoringCase("/", path.c_str() + 1, nullptr);
  }
  const std::string names = FindNamesIgnoringCase("", path.c_str(), nullptr);
  return names.empty() ? "." : names;
}

FILE* OpenFileIgnoringCase(const char* path, const char* mode) {
  if (!path) return nullptr;
  return std::fopen(FindPathIgnoringCase(path).c_str(), mode);
}
