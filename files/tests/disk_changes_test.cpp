// Changes made to the folders under the file layer between two opens, by this
// process and by others, on disk and on tmpfs: the second open must give what
// the disk holds at that time. Each case runs in a child process of its own,
// so that its layer starts empty, its signal dispositions, mounts and current
// directory do not leak, and a crash or a hang is reported as the case's
// failure.
#include "files/archive_files.h"
#include "files/filename.h"
#include "files/files.h"
#include "files/tests/dxa_writer.h"

#include <gtest/gtest.h>
#include <fts.h>
#include <ftw.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string Refused = "<refused>";
const std::string NoDirectory = "<none>";

// --- Child processes ------------------------------------------------------------

int FailedParts() {
  const testing::TestResult* result =
      testing::UnitTest::GetInstance()->current_test_info()->result();
  int failed = 0;
  for (int i = 0; i < result->total_part_count(); ++i)
    failed += result->GetTestPartResult(i).failed();
  return failed;
}

// Forks a child, leader of a process group of its own, that runs body and
// exits 1 when body added a failure (printed by the child), else 0.
pid_t StartChild(const std::function<void()>& body) {
  std::fflush(stdout);
  std::fflush(stderr);
  const int failedBefore = FailedParts();
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    try {
      body();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "exception: " << e.what();
    }
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(FailedParts() > failedBefore ? 1 : 0);
  }
  if (pid > 0) setpgid(pid, pid);
  return pid;
}

// Waits for a child until the deadline; false when it is still running then.
bool WaitUntil(pid_t pid, Clock::time_point deadline, int* status) {
  for (;;) {
    const pid_t done = waitpid(pid, status, WNOHANG);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) {
      *status = -1;
      return true;
    }
    if (Clock::now() >= deadline) return false;
    usleep(2000);  // may end early on a signal: the loop asks again
  }
}

// How a child ended: "" when it exited 0. One still running after the given
// time is killed with its process group.
std::string EndChild(pid_t pid, int seconds) {
  if (pid < 0) return std::string("fork: ") + std::strerror(errno);
  int status = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  const bool ended = WaitUntil(pid, deadline, &status);
  kill(-pid, SIGKILL);  // whatever it left running in its group
  if (!ended) {
    waitpid(pid, &status, 0);
    return "hung: still running after " + std::to_string(seconds) + " s";
  }
  if (status == -1) return "lost: waitpid failed";
  if (WIFSIGNALED(status)) {
    return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
  }
  if (WEXITSTATUS(status) != 0) return "failed (its failures are printed above)";
  return "";
}

// Runs one case of the table in a child; its name goes with every failure.
void RunCase(const std::string& name, const std::function<void()>& body, int seconds = 30) {
  const std::string end = EndChild(StartChild([&] {
                                     SCOPED_TRACE(name);
                                     body();
                                   }),
                                   seconds);
  if (!end.empty()) ADD_FAILURE() << name << ": " << end;
}

// Who makes a change: this process by direct calls, or a process forked for it.
enum class Maker { SameProcess, OtherProcess };

void Make(Maker maker, const std::function<void()>& change) {
  if (maker == Maker::SameProcess) {
    change();
    return;
  }
  const std::string end = EndChild(StartChild(change), 10);
  EXPECT_EQ(end, "") << "the process that made the change";
}

// --- Folders ------------------------------------------------------------------

// A folder made for one case by the test process and removed after it.
struct TempFolder {
  explicit TempFolder(const std::string& under) {
    std::string pattern = under + "/disk_changes_XXXXXX";
    if (!mkdtemp(pattern.data())) return;
    char real[PATH_MAX];
    path = realpath(pattern.c_str(), real) ? real : pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
  fs::path path;
};

enum class Place { Disk, Tmpfs };

const char* PlaceName(Place place) {
  return place == Place::Disk ? "OnDisk" : "OnTmpfs";
}

// The folder under which a case's tree is made; "" when there is none.
std::string PlaceFolder(Place place) {
  if (place == Place::Disk) return "/var/tmp";
  struct statfs info;
  const bool tmpfs = statfs("/dev/shm", &info) == 0 && info.f_type == 0x01021994;  // TMPFS_MAGIC
  return tmpfs ? "/dev/shm" : "";
}

void Check(bool done, const std::string& what) {
  if (!done) ADD_FAILURE() << what << ": " << std::strerror(errno);
}

void Folder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) ADD_FAILURE() << "mkdir " << folder << ": " << error.message();
}

void Put(const fs::path& file, const std::string& bytes) {
  Folder(file.parent_path());
  Check(WriteBytes(file.string(), bytes), "write " + file.string());
}

void PutArchive(const fs::path& file, const std::vector<DxaItem>& items) {
  Folder(file.parent_path());
  Check(WriteDxa(file.string(), items), "write " + file.string());
}

void Rename(const fs::path& from, const fs::path& to) {
  Check(rename(from.c_str(), to.c_str()) == 0, "rename " + from.string());
}

void Link(const fs::path& target, const fs::path& at) {
  Check(symlink(target.c_str(), at.c_str()) == 0, "symlink " + at.string());
}

void RemoveFolder(const fs::path& folder) {
  Check(rmdir(folder.c_str()) == 0, "rmdir " + folder.string());
}

void BindMount(const fs::path& from, const fs::path& over) {
  Check(mount(from.c_str(), over.c_str(), nullptr, MS_BIND, nullptr) == 0,
        "bind mount over " + over.string());
}

void TmpfsMount(const fs::path& over) {
  Check(mount("disk_changes", over.c_str(), "tmpfs", 0, "size=1m") == 0,
        "tmpfs mount over " + over.string());
}

void Unmount(const fs::path& folder) {
  Check(umount2(folder.c_str(), 0) == 0, "unmount " + folder.string());
}

// Mounts made after this stay in this process and its children.
bool EnterPrivateMountNamespace() {
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Why mounts cannot be made here, or "" when a child could make one in a
// private mount namespace.
std::string MountsRefused(const fs::path& scratch) {
  static const std::string refused = [&] {
    const pid_t pid = fork();
    if (pid == 0) {
      const bool mounted = EnterPrivateMountNamespace() &&
                           mount("probe", scratch.c_str(), "tmpfs", 0, "size=64k") == 0 &&
                           umount2(scratch.c_str(), 0) == 0;
      _exit(mounted ? 0 : 1);
    }
    int status = -1;
    const bool ended = pid > 0 && WaitUntil(pid, Clock::now() + std::chrono::seconds(10), &status);
    if (pid > 0 && !ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    if (!ended || status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      return std::string(
          "mounts are not permitted here: a private mount namespace with a tmpfs mount needs "
          "root (CAP_SYS_ADMIN)");
    }
    return std::string();
  }();
  return refused;
}

// --- The layer, and what the disk says -------------------------------------------

fs::path driveRoot;  // the host folder of C: in this case

// C: is root (taken as it stands), and current the current directory.
void UseDrive(const fs::path& root, const fs::path& current) {
  driveRoot = root;
  ResetDriveTable();
  MapDrive('C', root.c_str());
  Check(chdir(current.c_str()) == 0, "chdir " + current.string());
}

// What an open through the layer serves: the file's bytes, or Refused.
std::string Opened(const char* path) {
  const KitFileHandle handle = ArchiveFileOpen(path, 0, 1);
  if (handle == 0) return Refused;
  std::string bytes;
  char buffer[512];
  for (;;) {
    const size_t got = ArchiveFileRead(buffer, 1, sizeof buffer, handle);
    if (got == 0 || got == static_cast<size_t>(-1)) break;
    bytes.append(buffer, got);
  }
  ArchiveFileClose(handle);
  return bytes;
}

std::string RealDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : NoDirectory;
}

std::string LayerWindowsDirectory() {
  char buffer[PATH_MAX];
  return GetCurrentDirectoryWindows(buffer, sizeof buffer) >= 0 ? buffer : NoDirectory;
}

// The Windows form of the process's current directory as the system reports
// it now, on the one drive C:.
std::string RealWindowsDirectory() {
  const std::string real = RealDirectory();
  const std::string root = driveRoot.string();
  if (real == NoDirectory || real.compare(0, root.size(), root) != 0) return NoDirectory;
  if (real.size() > root.size() && real[root.size()] != '/') return NoDirectory;
  std::string windows = "C:\\";
  for (size_t i = root.size() + 1; i < real.size(); ++i) windows += real[i] == '/' ? '\\' : real[i];
  return windows;
}

// --- The table of changes -----------------------------------------------------

// C: is far/a/root; the current directory is the case's folder, off the drive.
void FarDrive(const fs::path& b) {
  Folder(b / "far/a/root");
  UseDrive(b / "far/a/root", b);
}
void FarDriveWithPlainFile(const fs::path& b) {
  Put(b / "far/a/root/system/x.bmp", "old plain");
  UseDrive(b / "far/a/root", b);
}
// C:\LINK is a link to far/a/target.
void LinkedFolder(const fs::path& b) {
  Folder(b / "far/a/target");
  Folder(b / "drive");
  Link(b / "far/a/target", b / "drive/LINK");
  UseDrive(b / "drive", b / "drive");
}
// C: is current -> v1; v2 holds NEW.BMP.
void LinkedDrive(const fs::path& b) {
  Folder(b / "v1");
  Put(b / "v2/NEW.BMP", "new");
  Link("v1", b / "current");
  UseDrive(b / "current", b);
}
// The current directory C:\GAME holds an empty system folder.
void Game(const fs::path& b) {
  Folder(b / "drive/GAME/system");
  UseDrive(b / "drive", b / "drive/GAME");
}
// The current directory is C:\GAME\RUN; alt/GAME/RUN holds NEW.BMP.
void RunBelowGame(const fs::path& b) {
  Folder(b / "drive/GAME/RUN");
  Put(b / "alt/GAME/RUN/NEW.BMP", "new");
  UseDrive(b / "drive", b / "drive/GAME/RUN");
}
// C:\GAME\system holds NEW.BMP under an empty folder mounted over it.
void CoveredSystem(const fs::path& b) {
  Put(b / "drive/GAME/system/NEW.BMP", "new");
  Folder(b / "empty");
  BindMount(b / "empty", b / "drive/GAME/system");
  UseDrive(b / "drive", b / "drive/GAME");
}
// The empty folder run is both C: and the current directory.
void RunIsTheDrive(const fs::path& b) {
  Folder(b / "run");
  UseDrive(b / "run", b / "run");
}

const std::vector<DxaItem> systemArchive = {{"x.bmp", "from archive"}};

void RemakeFar(const fs::path& b) {
  Rename(b / "far/a", b / "far/a.old");
  Put(b / "far/a/root/NEW.BMP", "new");
}
void RemakeFarWithArchive(const fs::path& b) {
  Rename(b / "far/a", b / "far/a.old");
  PutArchive(b / "far/a/root/SYSTEM.DXA", systemArchive);
  Put(b / "far/a/root/system/x.bmp", "new plain");
}
void RemakeFarTarget(const fs::path& b) {
  Rename(b / "far/a", b / "far/a.old");
  Put(b / "far/a/target/NEW.BMP", "new");
}
void Relink(const fs::path& b) {
  Link("v2", b / "current.new");
  Rename(b / "current.new", b / "current");
}
void TmpfsOverSystem(const fs::path& b) {
  TmpfsMount(b / "drive/GAME/system");
  Put(b / "drive/GAME/system/NEW.BMP", "new");
}
void BindOverGame(const fs::path& b) {
  BindMount(b / "alt/GAME", b / "drive/GAME");
}
void UncoverSystem(const fs::path& b) {
  Unmount(b / "drive/GAME/system");
}
void RemakeRun(const fs::path& b) {
  RemoveFolder(b / "run");
  PutArchive(b / "run/SYSTEM.DXA", systemArchive);
}
void RenameAnotherRunIn(const fs::path& b) {
  RemoveFolder(b / "run");
  PutArchive(b / "next/SYSTEM.DXA", systemArchive);
  Rename(b / "next", b / "run");
}
void MakeNewInSystem(const fs::path& b) {
  Put(b / "drive/GAME/system/NEW.BMP", "new");
}

// What a program or a library may do with SIGIO while the layer is in use.
void BlockSigio() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGIO);
  Check(pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0, "block SIGIO");
}
void IgnoreSigio() {
  Check(signal(SIGIO, SIG_IGN) != SIG_ERR, "ignore SIGIO");
}
volatile sig_atomic_t sigioHandled = 0;
void HandleSigio() {
  struct sigaction action {};
  action.sa_handler = [](int) { sigioHandled = 1; };
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  Check(sigaction(SIGIO, &action, nullptr) == 0, "handle SIGIO");
}
void DefaultSigio() {
  Check(signal(SIGIO, SIG_DFL) != SIG_ERR, "default SIGIO");
}

struct ChangeRow {
  const char* name;
  bool mounts;                        // made in a private mount namespace
  void (*setUp)(const fs::path& b);   // the tree, the drive and the current directory
  const char* path;                   // opened before and after the change
  const char* before;                 // what the first open serves
  void (*alter)();                    // done by this process after the first open, or null
  void (*change)(const fs::path& b);  // made by this process or another one
  const char* after;                  // what the disk holds after it
};

const ChangeRow changeRows[] = {
    {"FolderAboveTheDriveRootRenamedAndMadeAnew", false, FarDrive, "C:\\NEW.BMP", "<refused>",
     nullptr, RemakeFar, "new"},
    {"FolderAboveTheDriveRootMadeAnewWithAnArchive", false, FarDriveWithPlainFile,
     "C:\\SYSTEM\\X.BMP", "old plain", nullptr, RemakeFarWithArchive, "from archive"},
    {"FolderAboveALinkedFolderRenamedAndMadeAnew", false, LinkedFolder, "C:\\LINK\\NEW.BMP",
     "<refused>", nullptr, RemakeFarTarget, "new"},
    {"LinkToTheDriveRootRetargeted", false, LinkedDrive, "C:\\NEW.BMP", "<refused>", nullptr,
     Relink, "new"},
    {"TmpfsMountedOverSystem", true, Game, "system\\new.bmp", "<refused>", nullptr, TmpfsOverSystem,
     "new"},
    {"BindMountOverAFolderAboveTheCurrentDirectory", true, RunBelowGame, "C:\\GAME\\RUN\\NEW.BMP",
     "<refused>", nullptr, BindOverGame, "new"},
    {"UnmountUncoversAFolder", true, CoveredSystem, "system\\new.bmp", "<refused>", nullptr,
     UncoverSystem, "new"},
    {"CurrentDirectoryRemovedAndMadeAnew", false, RunIsTheDrive, "C:\\SYSTEM\\X.BMP", "<refused>",
     nullptr, RemakeRun, "from archive"},
    {"CurrentDirectoryRemovedAndAnotherRenamedIntoItsPlace", false, RunIsTheDrive,
     "C:\\SYSTEM\\X.BMP", "<refused>", nullptr, RenameAnotherRunIn, "from archive"},
    {"SigioBlockedAfterStart", false, Game, "system\\new.bmp", "<refused>", BlockSigio,
     MakeNewInSystem, "new"},
    {"SigioIgnoredAfterStart", false, Game, "system\\new.bmp", "<refused>", IgnoreSigio,
     MakeNewInSystem, "new"},
    {"SigioHandledAfterStart", false, Game, "system\\new.bmp", "<refused>", HandleSigio,
     MakeNewInSystem, "new"},
    {"SigioResetToDefaultAfterStart", false, Game, "system\\new.bmp", "<refused>", DefaultSigio,
     MakeNewInSystem, "new"},
};

struct ChangeCase {
  const ChangeRow* row;
  Maker maker;
  Place place;
};

std::vector<ChangeCase> AllChangeCases() {
  std::vector<ChangeCase> cases;
  for (const ChangeRow& row : changeRows) {
    for (Maker maker : {Maker::SameProcess, Maker::OtherProcess}) {
      for (Place place : {Place::Disk, Place::Tmpfs}) cases.push_back({&row, maker, place});
    }
  }
  return cases;
}

std::string ChangeCaseName(const testing::TestParamInfo<ChangeCase>& info);
void PrintTo(const ChangeCase& c, std::ostream* out) {
  *out << ChangeCaseName({c, 0});
}

std::string ChangeCaseName(const testing::TestParamInfo<ChangeCase>& info) {
  return std::string(info.param.row->name) +
         (info.param.maker == Maker::SameProcess ? "_BySameProcess_" : "_ByOtherProcess_") +
         PlaceName(info.param.place);
}

class DiskChanges : public testing::TestWithParam<ChangeCase> {};

TEST_P(DiskChanges, NextOpenServesWhatTheDiskHoldsNow) {
  const ChangeCase c = GetParam();
  const std::string under = PlaceFolder(c.place);
  if (under.empty()) GTEST_SKIP() << "no tmpfs at /dev/shm";
  TempFolder folder(under);
  ASSERT_FALSE(folder.path.empty()) << std::strerror(errno);
  if (c.row->mounts) {
    const std::string refused = MountsRefused(folder.path);
    if (!refused.empty()) GTEST_SKIP() << refused;
  }
  RunCase(ChangeCaseName({c, 0}), [&] {
    const fs::path& b = folder.path;
    if (c.row->mounts) {
      ASSERT_TRUE(EnterPrivateMountNamespace()) << std::strerror(errno);
    }
    c.row->setUp(b);
    InitArchiveAccess();
    EXPECT_EQ(Opened(c.row->path), c.row->before) << "before the change";
    if (c.row->alter) c.row->alter();
    Make(c.maker, [&] { c.row->change(b); });
    EXPECT_EQ(Opened(c.row->path), c.row->after) << "after the change";
    EXPECT_EQ(LayerWindowsDirectory(), RealWindowsDirectory()) << "after the change";
  });
}

INSTANTIATE_TEST_SUITE_P(Table, DiskChanges, testing::ValuesIn(AllChangeCases()), ChangeCaseName);

// --- Moves of the current directory the layer is not told of ----------------------

// Each move takes the current directory from drive/A to drive/B and calls
// inB there; afterwards it may stay in B or be back in A.
const std::function<void()>* visitB = nullptr;

void SystemCallChdir(const fs::path& b, const std::function<void()>& inB) {
  Check(syscall(SYS_chdir, (b / "drive/B").c_str()) == 0, "SYS_chdir");
  inB();
}

int AtNftwEntry(const char*, const struct stat*, int, struct FTW* at) {
  if (at->level == 1 && visitB) (*visitB)();  // B/system, with B the current directory
  return 0;
}
void NftwWithChdir(const fs::path& b, const std::function<void()>& inB) {
  visitB = &inB;
  Check(nftw((b / "drive/B").c_str(), AtNftwEntry, 8, FTW_CHDIR | FTW_PHYS) == 0, "nftw");
  visitB = nullptr;
}

void FtsWalk(const fs::path& b, const std::function<void()>& inB) {
  const std::string top = (b / "drive/B").string();
  char* const roots[] = {const_cast<char*>(top.c_str()), nullptr};
  FTS* walk = fts_open(roots, FTS_PHYSICAL, nullptr);
  Check(walk != nullptr, "fts_open");
  if (!walk) return;
  while (FTSENT* entry = fts_read(walk)) {
    // Its children are read from inside B: B is the current directory now.
    if (entry->fts_level == 1 && entry->fts_info == FTS_D) inB();
  }
  fts_close(walk);
}

void ThreadWithItsOwnDirectory(const fs::path& b, const std::function<void()>& inB) {
  std::thread([&] {
    Check(unshare(CLONE_FS) == 0, "unshare(CLONE_FS)");
    Check(chdir((b / "drive/B").c_str()) == 0, "chdir in the thread");
    inB();
  }).join();
}

struct MoveRow {
  const char* name;
  void (*move)(const fs::path& b, const std::function<void()>& inB);
};

const MoveRow moveRows[] = {
    {"SystemCallChdir", SystemCallChdir},
    {"NftwWithChdir", NftwWithChdir},
    {"FtsWalk", FtsWalk},
    {"ThreadWithItsOwnDirectory", ThreadWithItsOwnDirectory},
};

struct MoveCase {
  const MoveRow* row;
  Place place;
};

std::vector<MoveCase> AllMoveCases() {
  std::vector<MoveCase> cases;
  for (const MoveRow& row : moveRows) {
    for (Place place : {Place::Disk, Place::Tmpfs}) cases.push_back({&row, place});
  }
  return cases;
}

std::string MoveCaseName(const testing::TestParamInfo<MoveCase>& info) {
  return std::string(info.param.row->name) + "_" + PlaceName(info.param.place);
}
void PrintTo(const MoveCase& c, std::ostream* out) {
  *out << MoveCaseName({c, 0});
}

class CurrentDirectoryMoves : public testing::TestWithParam<MoveCase> {};

// A holds SYSTEM.DXA, B a plain system\x.bmp: the same relative path is served
// from another folder's kind of file when the layer keeps the wrong directory.
TEST_P(CurrentDirectoryMoves, RelativeOpensFollowTheRealDirectory) {
  const MoveCase c = GetParam();
  const std::string under = PlaceFolder(c.place);
  if (under.empty()) GTEST_SKIP() << "no tmpfs at /dev/shm";
  TempFolder folder(under);
  ASSERT_FALSE(folder.path.empty()) << std::strerror(errno);
  RunCase(MoveCaseName({c, 0}), [&] {
    const fs::path& b = folder.path;
    PutArchive(b / "drive/A/SYSTEM.DXA", {{"x.bmp", "archive in A"}});
    Put(b / "drive/B/system/x.bmp", "plain in B");
    UseDrive(b / "drive", b / "drive/A");
    InitArchiveAccess();
    EXPECT_EQ(Opened("system\\x.bmp"), "archive in A") << "before the move";
    int visits = 0;
    c.row->move(b, [&] {
      ++visits;
      ASSERT_EQ(RealDirectory(), (b / "drive/B").string()) << "the move did not reach B";
      EXPECT_EQ(LayerWindowsDirectory(), "C:\\B") << "in B";
      EXPECT_EQ(Opened("system\\x.bmp"), "plain in B") << "in B";
    });
    EXPECT_EQ(visits, 1);
    const bool inA = RealDirectory() == (b / "drive/A").string();
    EXPECT_EQ(Opened("system\\x.bmp"), inA ? "archive in A" : "plain in B") << "after the move";
    EXPECT_EQ(LayerWindowsDirectory(), RealWindowsDirectory()) << "after the move";
  });
}

INSTANTIATE_TEST_SUITE_P(Table, CurrentDirectoryMoves, testing::ValuesIn(AllMoveCases()),
                         MoveCaseName);

// --- Signals, processes, threads and the layer's own resources ------------------

// Files made in a folder the layer has read, by a thread of this process or by
// another process, while this thread sleeps: the sleeps last their time.
TEST(DiskChangesOfTheLayer, SleepsAreNotCutShortByFolderChanges) {
  for (Maker maker : {Maker::SameProcess, Maker::OtherProcess}) {
    TempFolder folder("/tmp");
    ASSERT_FALSE(folder.path.empty()) << std::strerror(errno);
    const char* name = maker == Maker::SameProcess ? "made by a thread" : "made by another process";
    RunCase(name, [&] {
      const fs::path& b = folder.path;
      Game(b);
      InitArchiveAccess();
      EXPECT_EQ(Opened("system\\new.bmp"), Refused);
      const auto makeFiles = [b] {
        for (int i = 0; i < 120; ++i) {
          Put(b / "drive/GAME/system" / ("f" + std::to_string(i)), "f");
          usleep(5000);
        }
      };
      std::thread thread;
      pid_t process = -1;
      if (maker == Maker::SameProcess) {
        thread = std::thread(makeFiles);
      } else {
        process = StartChild(makeFiles);
      }
      usleep(20000);
      const timespec request{0, 300'000'000};
      EXPECT_EQ(nanosleep(&request, nullptr), 0) << "nanosleep: " << std::strerror(errno);
      EXPECT_EQ(usleep(200'000), 0) << "usleep: " << std::strerror(errno);
      if (thread.joinable()) thread.join();
      if (process > 0) {
        EXPECT_EQ(EndChild(process, 10), "");
      }
    });
  }
}

// A child forked while another thread is inside a lookup makes its own.
TEST(DiskChangesOfTheLayer, ChildrenForkedDuringLookupsFinishTheirOwn) {
#if defined(__SANITIZE_ADDRESS__)
  // That sanitizer's allocator (as GCC 12 ships it) is not made ready for a
  // fork: a child forked while another thread allocates may hang in its own
  // first allocation, whatever the layer does.
  GTEST_SKIP() << "AddressSanitizer's allocator hangs children forked while a thread allocates";
#endif
  TempFolder folder("/var/tmp");
  ASSERT_FALSE(folder.path.empty()) << std::strerror(errno);
  RunCase("fork during lookups", [&] {
    const fs::path& b = folder.path;
    Put(b / "GAME/system/x.bmp", "x");
    const std::string asked = (b / "game/SYSTEM/X.BMP").string();
    const std::string found = (b / "GAME/system/x.bmp").string();
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::thread looker([&] {
      while (!stop) wrong += FindPathIgnoringCase(asked) != found;
    });
    constexpr int Children = 8;
    std::vector<pid_t> children;
    for (int i = 0; i < Children; ++i) {
      usleep(10000);
      const pid_t pid = fork();
      if (pid == 0) _exit(FindPathIgnoringCase(asked) == found ? 0 : 1);
      if (pid > 0) children.push_back(pid);
    }
    stop = true;
    looker.join();
    int hung = 0, failed = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    for (const pid_t pid : children) {
      int status = 0;
      if (!WaitUntil(pid, deadline, &status)) {
        ++hung;
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
      } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ++failed;
      }
    }
    EXPECT_EQ(children.size(), static_cast<size_t>(Children));
    EXPECT_EQ(hung, 0) << "of " << Children << " children still in their first lookup after 5 s";
    EXPECT_EQ(failed, 0) << "of " << Children << " children found another path";
    EXPECT_EQ(wrong, 0);
  });
}

// Two threads resolving Windows paths at once for 2 s.
TEST(DiskChangesOfTheLayer, TwoThreadsResolvePathsAtOnce) {
  TempFolder folder("/var/tmp");
  ASSERT_FALSE(folder.path.empty()) << std::strerror(errno);
  RunCase("two threads resolving", [&] {
    const fs::path& b = folder.path;
    Put(b / "drive/GAME/system/x.bmp", "x");
    UseDrive(b / "drive", b / "drive/GAME");
    std::atomic<int> wrong{0};
    const auto resolve = [&](int seed) {
      const auto end = Clock::now() + std::chrono::seconds(2);
      for (int i = 0; Clock::now() < end; ++i) {
        // Ever new paths, each of one thread only, and now and then a known one.
        const std::string name =
            i % 4 == 3 ? "x.bmp" : "N" + std::to_string(i) + "_" + std::to_string(seed) + ".BMP";
        const std::string windows = "C:\\GAME\\SYSTEM\\" + name;
        char host[PATH_MAX];
        if (!WindowsPathToHost(windows.c_str(), host, sizeof host) ||
            host != (b / "drive/GAME/system" / name).string()) {
          ++wrong;
        }
      }
    };
    std::thread first(resolve, 0), second(resolve, 1);
    first.join();
    second.join();
    EXPECT_EQ(wrong, 0);
  });
}

int InotifyWatches() {
  int watches = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (fs::read_symlink(entry.path(), error).string() != "anon_inode:inotify") continue;
    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
    for (std::string line; std::getline(info, line);) watches += line.rfind("inotify wd:", 0) == 0;
  }
  return watches;
}

// Files opened once each in 2,000 folders leave the layer holding no watch
// on each of them.
TEST(DiskChangesOfTheLayer, FoldersOpenedOnceLeaveNoWatches) {
  TempFolder folder("/var/tmp");
  ASSERT_FALSE(folder.path.empty()) << std::strerror(errno);
  RunCase("watches after 2,000 folders", [&] {
    const fs::path& b = folder.path;
    constexpr int Folders = 2000;
    for (int i = 0; i < Folders; ++i) Put(b / "drive" / ("D" + std::to_string(i)) / "f.bmp", "f");
    UseDrive(b / "drive", b / "drive");
    InitArchiveAccess();
    int served = 0;
    for (int i = 0; i < Folders; ++i) {
      served += Opened(("d" + std::to_string(i) + "\\F.BMP").c_str()) == "f";
    }
    EXPECT_EQ(served, Folders);
    EXPECT_LT(InotifyWatches(), 16);
  });
}

// With a current directory longer than the layer can name, the drive's own
// probe (C:.DXA, against the current directory) is made again after a chdir.
TEST(DiskChangesOfTheLayer, DriveProbeFollowsACurrentDirectoryTooLongToName) {
  TempFolder folder("/var/tmp");
  ASSERT_FALSE(folder.path.empty()) << std::strerror(errno);
  RunCase("drive probe with a long current directory", [&] {
    const fs::path drive = folder.path / "drive";
    const fs::path first = drive / std::string(150, 'a') / std::string(150, 'b');
    const fs::path second = drive / std::string(150, 'a') / std::string(150, 'c');
    Folder(first);
    PutArchive(second / ".DXA", {{"X\\Y.BMP", "from the drive's archive"}});
    Put(drive / "X/Y.BMP", "plain");
    UseDrive(drive, first);
    char windows[260];
    ASSERT_LT(GetCurrentDirectoryWindows(windows, sizeof windows), 0) << "the directory fits";
    InitArchiveAccess();
    EXPECT_EQ(Opened("C:\\X\\Y.BMP"), "plain") << "in the first directory";
    Check(chdir(second.c_str()) == 0, "chdir");
    EXPECT_EQ(Opened("C:\\X\\Y.BMP"), "from the drive's archive") << "in the second directory";
  });
}

}  // namespace
