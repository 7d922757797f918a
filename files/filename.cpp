// Names found without regard to case. Each lookup asks the disk: a name that
// exists as written is taken, else its folder is read for a name that differs
// only in case. Inside a load batch the folders' listings are read once per
// batch and kept by the thread that opened it, so a batch that probes many
// names in the same folders reads each folder once.
#include "files/filename.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// Upper-cases the single-byte letters of text from byte from on, outside
// two-byte characters.
void FoldLettersFrom(std::string* text, size_t from) {
  for (size_t i = from; i < text->size(); i += SjisCharLength(text->c_str(), i)) {
    (*text)[i] = UpperAsciiLetter((*text)[i]);
  }
}

// --- The load batch -------------------------------------------------------------

// A folder's names in folder order: each name and its terminator in one
// block, the same names with their letters folded at the same places in
// another, searched from the start: the first match in folder order wins.
struct FolderListing {
  bool kept = false;  // false: too big for the batch, asked directly each time
  std::string names;
  std::string folded;
  std::vector<uint32_t> starts;      // where each name begins, and the end of the last
  std::vector<unsigned char> types;  // dirent type of each name
};

size_t NameCount(const FolderListing& listing) {
  return listing.types.size();
}

std::string_view NameAt(const std::string& block, const FolderListing& listing, size_t i) {
  return std::string_view(block).substr(listing.starts[i],
                                        listing.starts[i + 1] - listing.starts[i] - 1);
}

// The index of name in the listing: as written, else the first name that
// differs from it only in case; -1 when there is none.
long FindInListing(const FolderListing& listing, std::string_view name) {
  thread_local std::string foldedName;
  for (size_t i = 0; i < NameCount(listing); ++i) {
    if (NameAt(listing.names, listing, i) == name) return static_cast<long>(i);
  }
  foldedName.assign(name);
  FoldLettersFrom(&foldedName, 0);
  for (size_t i = 0; i < NameCount(listing); ++i) {
    if (NameAt(listing.folded, listing, i) == foldedName) return static_cast<long>(i);
  }
  return -1;
}

// One lookup's way down the components of a path.
struct Walk {
  std::string names;                 // the components found so far, joined with '/'
  std::string here;                  // the folder that holds the next component, while listed
  bool listed;                       // the batch's listings answer for here
  bool gone;                         // a component is not there: the rest is kept as given
  bool askedDisk;                    // some component was looked for on the disk itself
  const FolderListing* hereListing;  // kept by the batch: the listing of here
};

// What a batch keeps of a walk down the folders of a path as written.
constexpr size_t MaxBatchFolderWalks = 4096;

// Private to the thread that opened the batch: no other thread reads it, and
// a child forked inside a batch carries its own copy.
struct LoadBatch {
  int depth = 0;
  uint64_t serial = 0;  // of the outermost batch open now; 0 outside one
  size_t names = 0;
  bool folderKnown = false;  // the current directory, read at the batch's first need
  std::string folder;
  std::unordered_map<std::string, FolderListing> listings;  // by absolute host folder
  std::unordered_map<std::string, Walk> walks;  // by start folder and folders as written
};
thread_local LoadBatch batch;

// The record that getdents64 gives for each name.
struct Dirent64 {
  uint64_t d_ino;
  int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

// The batch's listing of an absolute folder, read now when the batch has not
// read it yet; null when it keeps none (too big, or the folder cannot be read).
const FolderListing* BatchListing(const std::string& folder) {
  const auto it = batch.listings.find(folder);
  if (it != batch.listings.end()) return it->second.kept ? &it->second : nullptr;
  // Read with getdents64 into a buffer of its own: opendir would also ask
  // for the descriptor's state, once per folder.
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  FolderListing listing;
  listing.kept = true;
  alignas(8) char entries[32768];
  for (bool full = false; !full;) {
    const long got = syscall(SYS_getdents64, fd, entries, sizeof entries);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (long at = 0; at < got && !full;) {
      const auto* e = reinterpret_cast<const Dirent64*>(entries + at);
      at += e->d_reclen;
      const char* name = e->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      if (NameCount(listing) == MaxBatchFolderNames ||
          batch.names + NameCount(listing) == MaxBatchNames) {
        listing = FolderListing{};  // noted as too big, so it is not read again
        full = true;
        break;
      }
      const size_t start = listing.names.size();
      listing.starts.push_back(static_cast<uint32_t>(start));
      listing.types.push_back(e->d_type);
      listing.names.append(name).push_back('\0');
      listing.folded.append(listing.names, start, std::string::npos);
      FoldLettersFrom(&listing.folded, start);
    }
  }
  close(fd);
  if (listing.kept) listing.starts.push_back(static_cast<uint32_t>(listing.names.size()));
  batch.names += NameCount(listing);
  const FolderListing& stored = batch.listings.emplace(folder, std::move(listing)).first->second;
  return stored.kept ? &stored : nullptr;
}

bool IsNoFolder(unsigned char type) {
  return type == DT_REG || type == DT_FIFO || type == DT_CHR || type == DT_BLK || type == DT_SOCK;
}

// Takes one component of a lookup that starts in base.
void TakeComponent(const std::string& base, Walk* walk, const std::string& component, bool last) {
  std::string name = component;
  if (walk->gone) {
    // Below a name that is not there nothing is looked for.
  } else if (component == "." || component == "..") {
    walk->listed = false;  // the folder above a link is not the one above its name
  } else if (const FolderListing* listing = walk->listed ? BatchListing(walk->here) : nullptr) {
    unsigned char type = DT_UNKNOWN;
    const long at = FindInListing(*listing, component);
    if (at < 0) {
      walk->gone = true;
    } else {
      name.assign(NameAt(listing->names, *listing, static_cast<size_t>(at)));
      type = listing->types[static_cast<size_t>(at)];
    }
    if (!walk->gone && !last && IsNoFolder(type)) walk->gone = true;  // a file holds no names
  } else {
    name = MatchInDirectory(Join(base, walk->names), component);
    walk->askedDisk = true;
  }
  if (walk->listed) walk->here = Join(walk->here, name);
  if (!walk->names.empty()) walk->names.push_back('/');
  walk->names.append(name);
}

// Takes the components of the first length bytes of text; separators are '/'
// and '\' (the second byte of a Shift-JIS pair is never one), and empty
// components are skipped. The one that the end of the bytes ends is the
// path's last when last is set.
void WalkComponents(const std::string& base, Walk* walk, const char* text, size_t length,
                    bool last) {
  std::string component;
  for (size_t i = 0; i < length;) {
    const size_t bytes = SjisCharLength(text, i);
    if (bytes == 1 && (text[i] == '/' || text[i] == '\\')) {
      if (!component.empty()) TakeComponent(base, walk, component, false);
      component.clear();
      ++i;
      continue;
    }
    component.append(text + i, bytes);
    i += bytes;
  }
  if (!component.empty()) TakeComponent(base, walk, component, last);
}

std::atomic<uint64_t> batchesBegun{0};
thread_local const std::string* operationFolder;  // set by OneCurrentDirectory

}  // namespace

void BeginFileLoadBatch() {
  if (batch.depth++ == 0) batch.serial = ++batchesBegun;
}

void EndFileLoadBatch() {
  if (batch.depth == 0 || --batch.depth > 0) return;
  batch.listings.clear();
  batch.walks.clear();
  batch.names = 0;
  batch.serial = 0;
  batch.folderKnown = false;
  batch.folder.clear();
}

uint64_t FileLoadBatchSerial() {
  return batch.serial;
}

void CurrentDirectoryChanged() {
  batch.folderKnown = false;
}

bool FileLoadBatchOpen() {
  return batch.depth > 0;
}

const std::string& CurrentHostFolder() {
  if (operationFolder) return *operationFolder;
  if (batch.depth > 0 && batch.folderKnown) return batch.folder;
  thread_local std::string asked;
  char buffer[PATH_MAX];
  asked.assign(getcwd(buffer, sizeof buffer) ? buffer : "");
  if (batch.depth == 0) return asked;
  batch.folder = asked;
  batch.folderKnown = true;
  return batch.folder;
}

OneCurrentDirectory::OneCurrentDirectory() : folder(CurrentHostFolder()), outer(operationFolder) {
  operationFolder = &folder;
}

OneCurrentDirectory::~OneCurrentDirectory() {
  operationFolder = outer;
}

std::string FoldNameCase(const std::string& name) {
  std::string folded = name;
  FoldLettersFrom(&folded, 0);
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
  if (!rest) rest = "";
  // A batch keys what it keeps by absolute folder, so it names the current
  // directory; outside a batch a relative lookup reads "." itself.
  const bool inBatch = batch.depth > 0;
  std::string currentFolder;
  if (folder.empty() && inBatch) currentFolder = CurrentHostFolder();
  const std::string& base = folder.empty() ? currentFolder : folder;
  const bool listed = inBatch && !base.empty() && base[0] == '/';
  // The folders of the path as written, up to its last separator: a batch
  // walks them once, since its probes ask for many names in the same folders.
  size_t folderEnd = 0;
  for (size_t i = 0; rest[i] != '\0'; i += SjisCharLength(rest, i)) {
    if (rest[i] == '/' || rest[i] == '\\') folderEnd = i + 1;
  }
  const Walk* kept = nullptr;
  if (listed && folderEnd > 0) {
    thread_local std::string key;  // kept, so that building it allocates nothing
    key.assign(base).push_back('\0');
    key.append(rest, folderEnd);
    const auto found = batch.walks.find(key);
    if (found != batch.walks.end()) {
      kept = &found->second;
    } else {
      Walk walk{std::string(), base, true, false, false, nullptr};
      WalkComponents(base, &walk, rest, folderEnd, false);
      // Only what the listings answered is kept: a folder asked directly is
      // asked again next time.
      if (!walk.askedDisk && batch.walks.size() < MaxBatchFolderWalks) {
        if (walk.listed && !walk.gone) walk.hereListing = BatchListing(walk.here);
        kept = &batch.walks.emplace(key, std::move(walk)).first->second;
      } else {
        WalkComponents(base, &walk, rest + folderEnd, std::strlen(rest + folderEnd), true);
        if (missing) *missing = walk.gone;
        return walk.names;
      }
    }
  }
  const char* last = rest + folderEnd;
  if (kept && kept->hereListing && *last != '\0' && std::strcmp(last, ".") != 0 &&
      std::strcmp(last, "..") != 0) {
    // The last name in the kept listing of its folder.
    const FolderListing& listing = *kept->hereListing;
    const std::string_view name(last);
    const long at = FindInListing(listing, name);
    if (missing) *missing = at < 0;
    const std::string_view onDisk =
        at < 0 ? name : NameAt(listing.names, listing, static_cast<size_t>(at));
    std::string names;
    names.reserve(kept->names.size() + 1 + onDisk.size());
    names.append(kept->names);
    if (!names.empty()) names.push_back('/');
    return names.append(onDisk);
  }
  Walk walk = kept ? *kept : Walk{std::string(), base, listed, false, false, nullptr};
  if (!kept) WalkComponents(base, &walk, rest, folderEnd, false);
  WalkComponents(base, &walk, last, std::strlen(last), true);
  if (missing) *missing = walk.gone;
  return walk.names;
}

std::string FindPathIgnoringCase(const std::string& path) {
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) {
    std::string absolute(1, '/');
    return absolute.append(FindNamesIgnoringCase("/", path.c_str() + 1, nullptr));
  }
  const std::string names = FindNamesIgnoringCase("", path.c_str(), nullptr);
  return names.empty() ? "." : names;
}

FILE* OpenFileIgnoringCase(const char* path, const char* mode) {
  if (!path) return nullptr;
  return std::fopen(FindPathIgnoringCase(path).c_str(), mode);
}
