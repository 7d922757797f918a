// The kit's life: settings taken before the start, StartKit and EndKit, the
// message pump, waits and presents. Everything outside goes through the
// backend chosen at StartKit.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "kit/headless.h"
#include "kit/internal.h"
#include "kit/kit.h"

namespace {

KitWindowSettings settings = {true, false, false, "Veltrane"};
bool headlessChosen = false;
bool running = false;
const KitBackend* backend = nullptr;

void ForgetSpins();

}  // namespace

void UseHeadlessBackend(bool headless) {
  headlessChosen = headless;
}
bool HeadlessBackendInUse() {
  return headlessChosen;
}

const KitBackend& ActiveBackend() {
  if (backend) return *backend;
  return headlessChosen ? HeadlessBackend() : SdlBackend();
}

bool KitRunning() {
  return running;
}

int ChangeWindowMode(int windowed) {
  settings.windowed = windowed != 0;
  return 0;
}

int SetWindowTitle(const char* text) {
  settings.titleUtf8 = text ? SjisToUtf8(text) : std::string();
  return 0;
}

int SetRunWhileInactive(int flag) {
  settings.runWhileInactive = flag != 0;
  return 0;
}

int SetWindowResizable(int flag) {
  settings.resizable = flag != 0;
  return 0;
}

int StartKit() {
  if (running) return 0;
  backend = headlessChosen ? &HeadlessBackend() : &SdlBackend();
  if (headlessChosen) ResetHeadlessRun();
  KitResetInput();

  char hostDirectory[PATH_MAX];
  StartLog(getcwd(hostDirectory, sizeof hostDirectory) ? hostDirectory : ".");
  BindKitFileTable();
  RecordStartDirectory();

  if (!backend->openWindow(settings)) {
    AppLogAdd("StartKit: the window could not be created");
    backend = nullptr;
    return -1;
  }
  running = true;
  ForgetSpins();
  SeedRandom(WallClockSeed());
  ClearDrawTarget();
  return 0;
}

int EndKit() {
  if (!running) return 0;
  running = false;
  ReleaseAllImages();
  ReleaseFonts();
  backend->closeWindow();
  if (headlessChosen) EndHeadlessRun();
  KitResetInput();
  RestoreStartDirectory();
  ReleaseKitFileTable();
  backend = nullptr;
  return 0;
}

void EndProgram(int exitCode) {
  ActiveBackend().endProgram(exitCode);
  std::abort();  // neither backend comes back
}

// How a pump waits. A loop that waits for a time by spinning on the pump
// ("read the clock; while not yet, ProcessMessage") can only change its mind
// when the clock it reads has moved, so each pump may sleep on the window
// system until then instead of returning at once. Each read of the clock
// between two pumps is noted: a pump after one read continues a spin, a pump
// after several starts a new one whose reference is the first of them (the
// loop's "start" reading). At the end of each spin the kit knows from the
// last two pumps how long after its reference the loop stopped: the next
// spin then sleeps to that point in one wait, and the loop's single pump
// after the spin (its close check) only polls, adding nothing to the time.
// Whenever the loop goes on spinning past what was learned, the kit forgets
// it and sleeps to each next millisecond until it has learned again; and one
// spin in CheckEverySpins sleeps to each next millisecond anyway, so a loop
// that came to wait less than it did is noticed too.
namespace {

struct {
  int reads;           // clock reads since the last pump
  uint32_t firstRead;  // the first and the last of them
  uint32_t lastRead;
  bool afterWait;  // the last thing was a wait, which has just pumped
  bool spinning;
  uint32_t reference;       // the spin's first reading
  int64_t previousElapsed;  // ms from the reference at the spin's last two pumps (-1: none)
  int64_t lastElapsed;
  bool lastPumpPolled;  // the last pump went past the learned span and only polled
  int64_t learnedSpan;  // how long spins last (0: not known)
  uint32_t spins;       // spins started
} spin;

constexpr uint32_t CheckEverySpins = 64;

void ForgetSpins() {
  spin = {};
  spin.previousElapsed = spin.lastElapsed = -1;
}

// What the finished spin tells: the loop went on at its next-to-last pump
// and stopped pumping for the time after its last one.
void EndSpin() {
  if (!spin.spinning) return;
  spin.spinning = false;
  const int64_t went = spin.previousElapsed, stopped = spin.lastElapsed;
  if (stopped < 0 || went >= stopped) return;  // ended otherwise (a close)
  if (spin.learnedSpan > went && spin.learnedSpan <= stopped) return;
  spin.learnedSpan = went >= 0 ? went + 1 : 0;
}

KitPumpPlan PlanPump() {
  const int reads = spin.reads;
  spin.reads = 0;
  if (reads == 0) {
    EndSpin();
    const bool afterWait = spin.afterWait;
    spin.afterWait = false;
    return {afterWait ? KitPumpPlan::Poll : KitPumpPlan::Idle, 0};
  }
  spin.afterWait = false;
  if (reads >= 2 || !spin.spinning) {
    EndSpin();
    spin.spinning = true;
    ++spin.spins;
    spin.reference = spin.firstRead;
    spin.previousElapsed = spin.lastElapsed = -1;
    spin.lastPumpPolled = false;
  }
  const int64_t elapsed = static_cast<uint32_t>(spin.lastRead - spin.reference);
  spin.previousElapsed = spin.lastElapsed;
  spin.lastElapsed = elapsed;
  if (spin.learnedSpan > 0) {
    if (elapsed < spin.learnedSpan) {
      spin.lastPumpPolled = false;
      const bool checking = spin.spins % CheckEverySpins == 0;
      return {KitPumpPlan::Until, checking
                                      ? spin.lastRead + 1
                                      : spin.reference + static_cast<uint32_t>(spin.learnedSpan)};
    }
    if (!spin.lastPumpPolled) {
      spin.lastPumpPolled = true;
      return {KitPumpPlan::Poll, 0};
    }
    spin.learnedSpan = 0;  // the loop waits longer than it did
  }
  spin.lastPumpPolled = false;
  return {KitPumpPlan::Until, spin.lastRead + 1};
}

}  // namespace

int ProcessMessage() {
  if (!running) return -1;
  const KitPumpPlan plan = PlanPump();
  if (!KitWindowClosed()) backend->pump(plan);
  return KitWindowClosed() ? -1 : 0;
}

int WaitMilliseconds(int ms) {
  if (!running) return -1;
  spin.afterWait = true;
  if (ms > 0 && !KitWindowClosed()) backend->wait(static_cast<uint32_t>(ms));
  return KitWindowClosed() ? -1 : 0;
}

int GetMilliseconds(int) {
  const uint32_t now = ActiveBackend().now();
  if (spin.reads++ == 0) spin.firstRead = now;
  spin.lastRead = now;
  return static_cast<int>(now & 0x7FFFFFFFu);
}

void PresentBackBuffer() {
  if (!running) return;
  const bool* changedRows = BackBufferRowsChanged();
  backend->present(BackBufferPixels(), changedRows);
  ForgetBackBufferChanges();
}

int CopyFrame() {
  if (!running) return -1;
  PresentBackBuffer();
  return 0;
}

int FlipFrame() {
  return CopyFrame();
}
