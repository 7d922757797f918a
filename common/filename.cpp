// Names found without regard to case. What a folder holds is read once and
// remembered while the kernel reports no change to it: every folder that has
// been read is watched with inotify, and any change to any of them forgets
// everything remembered (a folder's name may change with a parent's), so a
// lookup never answers from a listing older than the last change. Where
// inotify cannot watch a folder, that folder is asked on every lookup.
//
// The current directory is remembered too: it changes only by chdir or
// fchdir, which this file defines over the C library's (so every caller in
// the process, std::filesystem and Qt included, reaches them) to forget it,
// or by a rename or removal of the folder or one above it, which the watches
// set on each of them report.
#include "filename.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "sjis.h"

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

// The entry of folder dir whose name equals name without regard to case, or
// name itself when there is none (or when it exists as written). Asks the
// file system each time.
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

// --- Remembered folders --------------------------------------------------------

struct FolderListing {
  std::unordered_map<std::string, unsigned char> exact;  // name -> dirent type
  std::unordered_map<std::string, std::string> folded;   // folded name -> first such name
};

constexpr size_t MaxRememberedEntries = 1 << 17;  // beyond this everything is forgotten
constexpr uint32_t WatchedChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::mutex cacheLock;
int changeWatch = -2;  // the inotify descriptor; -2 not set up yet, -1 unavailable
std::unordered_map<std::string, FolderListing> listings;  // by absolute host folder
size_t rememberedEntries = 0;
std::atomic<uint64_t> forgettings{0};  // how often everything remembered was forgotten
// Counts the chdir and fchdir calls of the process; constant-initialised, so
// a call before any constructor runs is counted too.
std::atomic<uint64_t> directoryChanges{0};
// The remembered current directory and what it was remembered at.
std::string rememberedFolder;
bool folderRemembered = false;
// Folders whose own path and every folder above it have been watched since
// the last forgetting: a return to one of them needs no new watches.
std::vector<std::string> watchedPaths;
uint64_t folderRememberedAtChanges = 0;
uint64_t folderRememberedAtForgettings = 0;
// The thread whose lookups learn of change reports by a signal (SIGIO from
// the inotify descriptor, sent to that thread inside the system call that
// queued the report) instead of asking the descriptor each time: a thread
// owns it while its mark equals the current one.
volatile sig_atomic_t changeSignalled = 1;
uint64_t signalOwnerMark = 0;  // 0: no thread
uint64_t signalMarksGiven = 0;
thread_local uint64_t threadSignalMark = 0;
thread_local int scopeDepth = 0;
thread_local bool scopeFolderKnown = false;
thread_local bool scopeReportsTaken = false;
thread_local std::string scopeFolder;

void ForgetAllFolders() {
  listings.clear();
  rememberedEntries = 0;
  folderRemembered = false;
  watchedPaths.clear();
  forgettings.fetch_add(1, std::memory_order_release);
}

// A forked child must not read the parent's change reports: it starts over.
void AfterFork() {
  if (changeWatch >= 0) close(changeWatch);
  changeWatch = -2;
  signalOwnerMark = 0;
  ForgetAllFolders();
}

void OnChangeSignal(int) {
  changeSignalled = 1;
}

void SetUpChangeWatch() {
  if (changeWatch != -2) return;
  changeWatch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  static std::once_flag registered;
  std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, AfterFork); });
}

// Takes every change reported since the last call; any change forgets all.
void TakeChangeReports() {
  SetUpChangeWatch();
  if (changeWatch < 0) return;
  if (threadSignalMark != 0 && threadSignalMark == signalOwnerMark) {
    // No signal since the last read: nothing was queued since then.
    if (!changeSignalled) return;
    changeSignalled = 0;  // cleared before the read, so a report after it signals again
  }
  alignas(inotify_event) char reports[4096];
  bool changed = false;
  for (;;) {
    const ssize_t got = read(changeWatch, reports, sizeof reports);
    if (got > 0) {
      changed = true;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    break;  // EAGAIN: nothing more
  }
  if (changed) ForgetAllFolders();
}

// The change reports, taken once per outermost scope (at its first lookup,
// so an open that needs no lookup costs nothing here); the lock is held.
void TakeChangeReportsOnce() {
  if (scopeDepth > 0 && scopeReportsTaken) return;
  TakeChangeReports();
  scopeReportsTaken = scopeDepth > 0;
}

// File systems whose folders may change without this machine's kernel
// seeing it (network and user-space ones): inotify would miss those changes.
bool ChangesMayGoUnseen(const std::string& folder) {
  struct statfs info;
  if (statfs(folder.c_str(), &info) != 0) return true;
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x65735546:  // FUSE (sshfs, virtiofs, ...)
    case 0x01021997:  // 9P
    case 0x00C36400:  // Ceph
    case 0x5346414F:  // AFS
    case 0x73757245:  // Coda
    case 0x7461636F:  // OCFS2
    case 0x01161970:  // GFS2
      return true;
    default:
      return false;
  }
}

// The remembered listing of an absolute folder, read now when it is not
// remembered; null when the folder cannot be watched or read.
const FolderListing* ListingOf(const std::string& folder) {
  const auto it = listings.find(folder);
  if (it != listings.end()) return &it->second;
  if (changeWatch < 0 || folder.empty() || folder[0] != '/') return nullptr;
  if (ChangesMayGoUnseen(folder)) return nullptr;
  // Watched before it is read, so that no change after the read goes unseen.
  if (inotify_add_watch(changeWatch, folder.c_str(), WatchedChanges) < 0) return nullptr;
  DIR* d = opendir(folder.c_str());
  if (!d) return nullptr;
  FolderListing listing;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    listing.exact.emplace(name, e->d_type);
    listing.folded.emplace(FoldNameCase(name), name);  // the first in folder order wins
  }
  closedir(d);
  if (listing.exact.size() > MaxRememberedEntries) return nullptr;  // too big to keep
  if (rememberedEntries + listing.exact.size() > MaxRememberedEntries) ForgetAllFolders();
  rememberedEntries += listing.exact.size();
  return &listings.emplace(folder, std::move(listing)).first->second;
}

bool IsNoFolder(unsigned char type) {
  return type == DT_REG || type == DT_FIFO || type == DT_CHR || type == DT_BLK || type == DT_SOCK;
}

// Folder watch for the current directory and each folder above it: only
// their own rename or removal changes its path.
constexpr uint32_t WatchedMoves = IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR | IN_MASK_ADD;

bool WatchFolderAndAbove(const char* folder) {
  char path[PATH_MAX];
  const size_t length = std::strlen(folder);
  if (length == 0 || length >= sizeof path || folder[0] != '/') return false;
  std::memcpy(path, folder, length + 1);
  if (inotify_add_watch(changeWatch, "/", WatchedMoves) < 0) return false;
  for (size_t i = 1; i <= length; ++i) {
    if (path[i] != '/' && path[i] != '\0') continue;
    const char kept = path[i];
    path[i] = '\0';
    const bool watched = inotify_add_watch(changeWatch, path, WatchedMoves) >= 0;
    path[i] = kept;
    if (!watched) return false;
  }
  return true;
}

// The host's current directory, from memory while no chdir, fchdir, rename
// or removal can have changed it; the lock is held and the change reports
// are taken.
const std::string& HostCurrentFolder() {
  const uint64_t changes = directoryChanges.load(std::memory_order_acquire);
  if (folderRemembered && folderRememberedAtChanges == changes &&
      folderRememberedAtForgettings == forgettings.load(std::memory_order_acquire)) {
    return rememberedFolder;
  }
  char buffer[PATH_MAX];
  if (!getcwd(buffer, sizeof buffer)) buffer[0] = '\0';
  rememberedFolder = buffer;
  folderRemembered = false;
  // Remembered only when the watches were set before a second look found the
  // same path: a rename before a watch was set shows in that look, any later
  // one in the reports.
  const bool watched =
      std::find(watchedPaths.begin(), watchedPaths.end(), rememberedFolder) != watchedPaths.end();
  if (watched ||
      (changeWatch >= 0 && WatchFolderAndAbove(buffer) && getcwd(buffer, sizeof buffer) &&
       rememberedFolder == buffer && !ChangesMayGoUnseen(rememberedFolder))) {
    if (!watched && watchedPaths.size() < 64) watchedPaths.push_back(rememberedFolder);
    folderRemembered = true;
    folderRememberedAtChanges = changes;
    folderRememberedAtForgettings = forgettings.load(std::memory_order_acquire);
  }
  return rememberedFolder;
}

// The components of rest below folder; the lock is held.
std::string FindNamesLocked(const std::string& folder, const char* rest, NameState* state) {
  std::string names;
  std::string here = folder;  // the folder that holds the next component
  bool remembered = !folder.empty() && folder[0] == '/';
  bool missing = false;
  bool allRemembered = true;
  std::string component;
  auto take = [&](bool last) {
    if (component.empty()) return;
    std::string name = component;
    if (missing) {
      // Below a name that is not there nothing is looked for.
    } else if (component == ".") {
    } else if (component == "..") {
      remembered = false;  // the folder above a link is not the one above its name
      allRemembered = false;
    } else if (const FolderListing* listing = remembered ? ListingOf(here) : nullptr) {
      auto exact = listing->exact.find(component);
      unsigned char type = DT_UNKNOWN;
      if (exact != listing->exact.end()) {
        type = exact->second;
      } else {
        auto folded = listing->folded.find(FoldNameCase(component));
        if (folded == listing->folded.end()) {
          missing = true;
        } else {
          name = folded->second;
          type = listing->exact.at(name);
        }
      }
      if (!missing && !last && IsNoFolder(type)) missing = true;  // a file holds no names
    } else {
      allRemembered = false;
      name = MatchInDirectory(remembered ? here : Join(folder, names), component);
    }
    if (remembered && component != ".") here = Join(here, name);
    names = names.empty() ? name : names + "/" + name;
    component.clear();
  };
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
  if (state) {
    *state = missing ? NameState::Missing : allRemembered ? NameState::Found : NameState::Unknown;
  }
  return names;
}

}  // namespace

bool LearnFolderChangesBySignal() {
  std::lock_guard<std::mutex> hold(cacheLock);
  SetUpChangeWatch();
  if (changeWatch < 0) return false;
  signalOwnerMark = 0;
  // Only where nobody else handles or ignores SIGIO and this thread takes it.
  struct sigaction current;
  if (sigaction(SIGIO, nullptr, &current) != 0) return false;
  const bool ours = !(current.sa_flags & SA_SIGINFO) && current.sa_handler == OnChangeSignal;
  if (!ours && ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL)) return false;
  sigset_t blocked;
  if (pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0 || sigismember(&blocked, SIGIO)) {
    return false;
  }
  if (!ours) {
    struct sigaction handler {};
    handler.sa_handler = OnChangeSignal;
    handler.sa_flags = SA_RESTART;
    sigemptyset(&handler.sa_mask);
    if (sigaction(SIGIO, &handler, nullptr) != 0) return false;
  }
  const f_owner_ex owner{F_OWNER_TID, static_cast<pid_t>(syscall(SYS_gettid))};
  const int flags = fcntl(changeWatch, F_GETFL);
  if (flags < 0 || fcntl(changeWatch, F_SETOWN_EX, &owner) != 0 ||
      fcntl(changeWatch, F_SETSIG, 0) != 0 || fcntl(changeWatch, F_SETFL, flags | O_ASYNC) != 0) {
    return false;
  }
  changeSignalled = 1;  // the next lookup reads what is queued already
  threadSignalMark = ++signalMarksGiven;
  signalOwnerMark = threadSignalMark;
  return true;
}

FolderLookupScope::FolderLookupScope() {
  if (scopeDepth++ > 0) return;  // inside a scope of this thread already
  scopeFolderKnown = false;
  scopeReportsTaken = false;
}

FolderLookupScope::~FolderLookupScope() {
  --scopeDepth;
}

uint64_t FolderListingGeneration() {
  if (scopeDepth == 0 || !scopeReportsTaken) {
    std::lock_guard<std::mutex> hold(cacheLock);
    TakeChangeReportsOnce();
  }
  return forgettings.load(std::memory_order_acquire);
}

const std::string& CurrentHostFolder() {
  if (scopeDepth == 0 || !scopeFolderKnown) {
    std::lock_guard<std::mutex> hold(cacheLock);
    TakeChangeReportsOnce();
    scopeFolder = HostCurrentFolder();  // assigned into the kept buffer: no allocation
    scopeFolderKnown = scopeDepth > 0;
  }
  return scopeFolder;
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

std::string FindNamesIgnoringCase(const std::string& folder, const char* rest, NameState* state) {
  FolderLookupScope scope;
  std::lock_guard<std::mutex> hold(cacheLock);
  TakeChangeReportsOnce();
  return FindNamesLocked(folder, rest ? rest : "", state);
}

std::string FindPathIgnoringCase(const std::string& path) {
  // Split on both separators; the second byte of a Shift-JIS pair is never one.
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) {
    std::string absolute(1, '/');
    return absolute.append(FindNamesIgnoringCase("/", path.c_str() + 1, nullptr));
  }
  FolderLookupScope scope;
  const std::string names = FindNamesIgnoringCase(CurrentHostFolder(), path.c_str(), nullptr);
  return names.empty() ? "." : names;
}

// The process's current directory changes here (and through these two
// only): the remembered one is forgotten.
extern "C" int chdir(const char* path) noexcept {
  const long result = syscall(SYS_chdir, path);
  directoryChanges.fetch_add(1, std::memory_order_release);
  return static_cast<int>(result);
}

extern "C" int fchdir(int fd) noexcept {
  const long result = syscall(SYS_fchdir, fd);
  directoryChanges.fetch_add(1, std::memory_order_release);
  return static_cast<int>(result);
}

FILE* OpenFileIgnoringCase(const char* path, const char* mode) {
  if (!path) return nullptr;
  return std::fopen(FindPathIgnoringCase(path).c_str(), mode);
}
