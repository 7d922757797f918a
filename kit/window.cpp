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

int ProcessMessage() {
  if (!running) return -1;
  if (!KitWindowClosed()) backend->pump();
  return KitWindowClosed() ? -1 : 0;
}

int WaitMilliseconds(int ms) {
  if (!running) return -1;
  if (ms > 0 && !KitWindowClosed()) backend->wait(static_cast<uint32_t>(ms));
  return KitWindowClosed() ? -1 : 0;
}

int GetMilliseconds(int) {
  return static_cast<int>(ActiveBackend().now() & 0x7FFFFFFFu);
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
