// How long a key press made on the X server (XTest) takes to reach the kit's
// key state while a loop waits in the pump as the game's does (steps of
// 66 ms, spinning on ProcessMessage), beside a plain SDL2 loop that waits in
// SDL_WaitEventTimeout. Prints the median and the longest of each in ms.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "kit/headless.h"
#include "kit/kit.h"

namespace {

constexpr int Presses = 40;
constexpr int ZScanCode = 0x2C;  // DirectInput's Z

int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::atomic<int64_t> pressedAt{0};  // 0: no press waiting to be seen
std::atomic<bool> seen{false};

// Presses and releases Z at random moments, one press at a time, after
// giving the window the keyboard.
void Presser(Window window, std::atomic<bool>* stop) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return;
  for (int i = 0; i < 500; ++i) {  // focus needs a mapped window
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  const KeyCode z = XKeysymToKeycode(display, XK_z);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pause(20, 140);
  for (int i = 0; i < Presses && !*stop; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    seen = false;
    pressedAt = NowNs();
    XTestFakeKeyEvent(display, z, True, CurrentTime);
    XFlush(display);
    while (!seen && !*stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    XTestFakeKeyEvent(display, z, False, CurrentTime);
    XFlush(display);
  }
  XCloseDisplay(display);
}

void Report(const char* name, std::vector<double> latencies) {
  if (latencies.empty()) {
    std::printf("%s none\n", name);
    return;
  }
  std::sort(latencies.begin(), latencies.end());
  std::printf("%s median_ms %.3f longest_ms %.3f presses %zu\n", name,
              latencies[latencies.size() / 2], latencies.back(), latencies.size());
}

Window X11WindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) ? info.info.x11.window : 0;
}

SDL_Window* KitWindow() {
  for (Uint32 id = 1; id < 1000; ++id)
    if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
  return nullptr;
}

// A press counts when the first read after it sees the key down.
void NoteIfSeen(bool down, std::vector<double>* latencies) {
  const int64_t at = pressedAt;
  if (!down || at == 0 || seen) return;
  latencies->push_back((NowNs() - at) / 1e6);
  pressedAt = 0;
  seen = true;
}

std::vector<double> KitLoop() {
  std::vector<double> latencies;
  UseHeadlessBackend(false);
  SetRunWhileInactive(1);
  if (StartKit() != 0) return latencies;
  std::atomic<bool> stop{false};
  std::thread presser(Presser, X11WindowOf(KitWindow()), &stop);
  constexpr int StepMs = 66;
  while (static_cast<int>(latencies.size()) < Presses) {
    const int stepStart = GetMilliseconds();
    while (GetMilliseconds() - stepStart < StepMs) {
      ProcessMessage();
      NoteIfSeen(IsKeyDown(ZScanCode) == 1, &latencies);
    }
    ProcessMessage();
    NoteIfSeen(IsKeyDown(ZScanCode) == 1, &latencies);
    if (GetMilliseconds() > 60000) break;
  }
  stop = true;
  presser.join();
  EndKit();
  return latencies;
}

std::vector<double> FloorLoop() {
  std::vector<double> latencies;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return latencies;
  SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        640, 480, SDL_WINDOW_SHOWN);
  std::atomic<bool> stop{false};
  std::thread presser(Presser, X11WindowOf(window), &stop);
  const Uint64 start = SDL_GetTicks64();
  while (static_cast<int>(latencies.size()) < Presses && SDL_GetTicks64() - start < 60000) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 66) && event.type == SDL_KEYDOWN &&
        event.key.keysym.scancode == SDL_SCANCODE_Z)
      NoteIfSeen(true, &latencies);
  }
  stop = true;
  presser.join();
  SDL_DestroyWindow(window);
  SDL_Quit();
  return latencies;
}

}  // namespace

int main() {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  XInitThreads();
  Report("kit", KitLoop());
  Report("floor", FloorLoop());
  return 0;
}
