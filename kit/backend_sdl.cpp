// The real backend: an SDL2 window whose surface receives the back buffer,
// scaled to the window's size with the aspect kept (letterbox), SDL's event
// queue, clock and joysticks.
#include <SDL2/SDL.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/internal.h"
#include "kit/kit.h"
// After the kit's headers: Xlib's macros (KeyPress, None) would clash with them.
#include <SDL2/SDL_syswm.h>

namespace {

SDL_Window* window = nullptr;
// Where the frame lies in the window.
SDL_Rect frameRect = {0, 0, KitScreenWidth, KitScreenHeight};
// The frame last shown: a present of the same picture into a window that
// still shows it is skipped (the title presents one still frame 60 times a
// second).
std::vector<uint32_t> shownFrame;
SDL_Surface* shownSurface = nullptr;  // the window surface it was shown in
bool windowStale = true;              // the window may no longer show it
bool repaintWanted = false;           // uncovered or resized: show it again now
bool focused = true;
bool runWhileInactive = true;

// On X11 the kit waits on the X connection itself: SDL's own event wait reads
// the window system a dozen times over before and after each sleep, which
// costs more than the game's frames. SDL reads the connection only when it
// has something, and at least every FullPumpMs for its own upkeep (the
// screen saver).
Display* xDisplay = nullptr;
int xConnection = -1;
// Another client may destroy the window outright (xdotool windowclose, a
// window manager that crashed with it). The kit takes that as the close
// box: the errors that X reports for the window from then on are expected
// and ignored (Xlib's own handler would end the program with 1), and
// nothing is drawn into it any more. The handler is installed before SDL
// starts and taken back after SDL has ended: SDL chains its own handler to
// the one it found and puts that back before it closes its connections,
// whose errors are read only then (SDL keeps a second connection, on which
// it wakes its own event wait during a line entry with an event sent to the
// window: sent to a destroyed window, that fails).
Window xWindow = 0;
bool windowGone = false;
XErrorHandler previousXErrorHandler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
  const bool aboutOurWindow = xWindow != 0 && error->resourceid == xWindow &&
                              (error->error_code == BadWindow || error->error_code == BadDrawable ||
                               error->error_code == BadMatch);
  if (aboutOurWindow) {
    windowGone = true;
    KitOnWindowClosed();
    return 0;
  }
  return previousXErrorHandler ? previousXErrorHandler(display, error) : 0;
}
uint64_t lastFullPumpMs = 0;
constexpr uint64_t FullPumpMs = 1000;

constexpr int MaxPads = 9;
SDL_Joystick* pads[MaxPads];  // pad n is SDL's joystick device n - 1
bool padsChanged = true;
// The joystick part of SDL starts at the first read of a pad: finding the
// devices takes a good part of the start-up, and a game played on the
// keyboard never needs them.
bool padsStarted = false;
constexpr int AxisDeadZone = 8192;  // of SDL's -32768..32767
constexpr int PadButtonCount = 24;
struct {
  uint64_t ms;
  int pad;
} lastPadRead = {UINT64_MAX, 0};

// The kit's clock: whole milliseconds of CLOCK_MONOTONIC since the window
// opened. Its own start, so a wait for a time can end exactly when the clock
// turns to it, not up to a millisecond past it.
constexpr int64_t NsPerMs = 1000000;
int64_t clockStartNs = -1;

int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void StartClock() {
  clockStartNs = MonotonicNs();
}

uint64_t ClockMs() {
  if (clockStartNs < 0) StartClock();
  return static_cast<uint64_t>((MonotonicNs() - clockStartNs) / NsPerMs);
}

int64_t NsOfClockMs(uint64_t ms) {
  if (clockStartNs < 0) StartClock();
  return clockStartNs + static_cast<int64_t>(ms) * NsPerMs;
}

// Gives the CPU back until CLOCK_MONOTONIC reads atNs.
void SleepUntilNs(int64_t atNs) {
  const timespec until = {static_cast<time_t>(atNs / 1000000000),
                          static_cast<long>(atNs % 1000000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

// How long a pump waits for an event when its caller reads no clock (a line
// entry waiting for keys): any event ends the wait at once.
constexpr uint64_t IdleWaitMs = 10;

void ClosePads() {
  for (SDL_Joystick*& pad : pads) {
    if (pad) SDL_JoystickClose(pad);
    pad = nullptr;
  }
}

// Opens the attached joysticks again in SDL's device order.
void RefreshPads() {
  padsChanged = false;
  SDL_Joystick* fresh[MaxPads] = {};
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count && i < MaxPads; ++i) fresh[i] = SDL_JoystickOpen(i);
  ClosePads();
  for (int i = 0; i < MaxPads; ++i) pads[i] = fresh[i];
}

// Under X the keyboard state follows the window's own X key events, mapped
// by their key codes (keymap.cpp); SDL has set the server to send a held
// key's repeats as presses alone. SDL turns most X key events into a key
// event of its own right after: that one feeds a line entry only, since
// the input method may take keys that the state still sees. SDL's key
// events without an X key event just before reach the state through SDL's
// scancode: a key that the input method's filter took, and the keys SDL
// lifts when the window loses the keyboard or finds held when it gets it
// back.
struct {
  bool justSeen;  // the event handled last was an X key event
  bool down;
} lastXKey = {false, false};

// True when the X event concerns the kit.
bool HandleXEvent(const SDL_SysWMmsg* msg) {
  if (!msg || msg->subsystem != SDL_SYSWM_X11 || xWindow == 0) return false;
  const XEvent& x = msg->msg.x11.event;
  if (x.type == DestroyNotify && x.xdestroywindow.window == xWindow) {
    windowGone = true;
    KitOnWindowClosed();
    return true;
  }
  if ((x.type == KeyPress || x.type == KeyRelease) && x.xkey.window == xWindow) {
    const bool down = x.type == KeyPress;
    KitOnKeyState(DirectInputScanCodeOfXKeycode(x.xkey.keycode), down);
    lastXKey = {true, down};
    return true;
  }
  return false;
}

// True when the event concerns the kit (not only a raw window-system message).
bool HandleEvent(const SDL_Event& event) {
  const bool followsXKey = lastXKey.justSeen;
  lastXKey.justSeen = false;
  switch (event.type) {
    case SDL_SYSWMEVENT:
      return HandleXEvent(event.syswm.msg);
    case SDL_QUIT:
      KitOnWindowClosed();
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) KitOnWindowClosed();
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused = true;
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        focused = false;
        KitReleaseAllKeys();  // no key event reaches a window without the keyboard
      }
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        windowStale = repaintWanted = true;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = event.type == SDL_KEYDOWN;
      const int scanCode = DirectInputScanCode(event.key.keysym.scancode);
      if (down) KitOnLineKeyPress(scanCode);
      if (!followsXKey || lastXKey.down != down) KitOnKeyState(scanCode, down);
      break;
    }
    case SDL_TEXTINPUT:
      KitOnText(event.text.text);
      break;
    case SDL_TEXTEDITING:
      KitOnComposition(event.edit.text);
      break;
    case SDL_TEXTEDITING_EXT:  // a composition too long for the short event
      KitOnComposition(event.editExt.text ? event.editExt.text : "");
      SDL_free(event.editExt.text);
      break;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
      padsChanged = true;
      break;
    default:
      break;
  }
  return true;
}

void Present(const uint32_t* pixels, const bool* changedRows);

// Shows the last frame again, so a window uncovered during a long wait does
// not stay empty until the game's next present.
void RepaintShownFrame() {
  repaintWanted = false;
  if (shownFrame.empty()) return;
  const std::vector<uint32_t> frame = shownFrame;
  bool allRows[KitScreenHeight];
  std::fill(std::begin(allRows), std::end(allRows), true);
  Present(frame.data(), allRows);
}

// After events: pads that came or went, a window to show again.
void FollowUpEvents() {
  if (padsChanged && padsStarted) RefreshPads();
  if (repaintWanted) RepaintShownFrame();
}

// Reads the window system once and handles what it had; true when it had
// something for the kit (not only raw window-system messages).
bool HandleQueuedEvents() {
  SDL_Event event;
  bool handled = false;
  lastFullPumpMs = ClockMs();
  while (SDL_PollEvent(&event)) handled = HandleEvent(event) || handled;
  FollowUpEvents();
  return handled;
}

// Whether SDL or X has events that nobody has handled, without reading the
// connection.
bool EventsQueued() {
  if (SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
  return xDisplay && XEventsQueued(xDisplay, QueuedAlready) > 0;
}

// Whether the X connection has something to read by atNs; waits until then.
bool XReadableBy(int64_t atNs) {
  const int64_t leftNs = std::max<int64_t>(atNs - MonotonicNs(), 0);
  pollfd connection = {xConnection, POLLIN, 0};
  const timespec timeout = {static_cast<time_t>(leftNs / 1000000000),
                            static_cast<long>(leftNs % 1000000000)};
  return ppoll(&connection, 1, &timeout, nullptr) > 0;
}

// The kit waits on the X connection itself unless the input method may be
// talking to SDL on a channel of its own (during a line entry).
bool WaitsOnX() {
  return xConnection >= 0 && !SDL_IsTextInputActive();
}

// Handles what is there without waiting.
void PollEvents() {
  if (!WaitsOnX() || EventsQueued() || XReadableBy(0) || ClockMs() - lastFullPumpMs >= FullPumpMs)
    HandleQueuedEvents();
}

// Sleeps on the window system until an event comes or the clock reads
// untilMs; true when events were handled. What is queued already ends it at
// once. The wait ends when the clock turns to untilMs, not a tick later.
bool WaitForEventsUntil(uint64_t untilMs) {
  const int64_t untilNs = NsOfClockMs(untilMs);
  if (WaitsOnX()) {
    for (;;) {
      if ((EventsQueued() || ClockMs() - lastFullPumpMs >= FullPumpMs) && HandleQueuedEvents())
        return true;
      if (MonotonicNs() >= untilNs) return false;
      if (XReadableBy(untilNs) && HandleQueuedEvents()) return true;
    }
  }
  // Elsewhere SDL waits; it reads the window system as the wait begins. The
  // last part of a millisecond is slept without it.
  for (;;) {
    const int64_t leftNs = untilNs - MonotonicNs();
    if (leftNs <= 0) return HandleQueuedEvents();
    if (leftNs < NsPerMs) {
      SleepUntilNs(untilNs);
      return HandleQueuedEvents();
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(leftNs / NsPerMs))) {
      do {
        HandleEvent(event);
      } while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1);
      FollowUpEvents();
      return true;
    }
  }
}

bool OpenWindow(const KitWindowSettings& settings) {
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, settings.runWhileInactive ? "1" : "0");
  // The window's own framebuffer: copying 640x480 into it is cheap, where a
  // GL texture without a GPU (Mesa's llvmpipe) would burn a core.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
  // The pads are read when the game asks for them (PadBits), not on every
  // read of the window system: that would poll the joystick devices every
  // few milliseconds while nobody looks at them.
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  previousXErrorHandler = XSetErrorHandler(OnXError);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    AppLogAdd("SDL could not start: %s", SDL_GetError());
    XSetErrorHandler(previousXErrorHandler);
    return false;
  }
  Uint32 flags = SDL_WINDOW_SHOWN;
  if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (!settings.windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window = SDL_CreateWindow(settings.titleUtf8.c_str(), SDL_WINDOWPOS_CENTERED,
                            SDL_WINDOWPOS_CENTERED, KitScreenWidth, KitScreenHeight, flags);
  if (!window || !SDL_GetWindowSurface(window)) {
    AppLogAdd("The window could not be created: %s", SDL_GetError());
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    SDL_Quit();
    XSetErrorHandler(previousXErrorHandler);
    return false;
  }
  SDL_StopTextInput();  // text input runs only inside a line entry
  // Only the device events are wanted; states are read directly.
  for (Uint32 type : {SDL_JOYAXISMOTION, SDL_JOYBALLMOTION, SDL_JOYHATMOTION, SDL_JOYBUTTONDOWN,
                      SDL_JOYBUTTONUP, SDL_JOYBATTERYUPDATED})
    SDL_EventState(type, SDL_IGNORE);
  lastPadRead = {UINT64_MAX, 0};
  focused = true;
  runWhileInactive = settings.runWhileInactive;
  padsChanged = true;
  windowStale = true;
  repaintWanted = false;
  shownFrame.clear();
  shownSurface = nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  const bool onX = SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
  xDisplay = onX ? info.info.x11.display : nullptr;
  xConnection = onX ? ConnectionNumber(xDisplay) : -1;
  xWindow = onX ? info.info.x11.window : 0;
  windowGone = false;
  // To see the window's key events and its DestroyNotify.
  if (onX) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  StartClock();
  HandleQueuedEvents();
  return true;
}

void CloseWindow() {
  ClosePads();
  if (window) SDL_DestroyWindow(window);
  window = nullptr;
  xDisplay = nullptr;
  xConnection = -1;
  SDL_Quit();  // errors about the window that come now still meet OnXError
  XSetErrorHandler(previousXErrorHandler);
  previousXErrorHandler = nullptr;
  xWindow = 0;
  lastXKey = {false, false};
}

// The largest 4:3 rectangle centred in a window of w x h.
SDL_Rect LetterboxRect(int w, int h) {
  SDL_Rect rect = {0, 0, w, h};
  if (static_cast<int64_t>(w) * KitScreenHeight > static_cast<int64_t>(h) * KitScreenWidth) {
    rect.w = h * KitScreenWidth / KitScreenHeight;
    rect.x = (w - rect.w) / 2;
  } else {
    rect.h = w * KitScreenHeight / KitScreenWidth;
    rect.y = (h - rect.h) / 2;
  }
  return rect;
}

// Which rows of the frame differ from the one shown; only rows the kit
// wrote since the last present can.
bool FindChangedRows(const uint32_t* pixels, const bool* written, bool* differs) {
  bool any = false;
  for (int y = 0; y < KitScreenHeight; ++y) {
    const size_t at = static_cast<size_t>(y) * KitScreenWidth;
    differs[y] = written[y] &&
                 std::memcmp(&shownFrame[at], pixels + at, KitScreenWidth * sizeof(uint32_t)) != 0;
    any = any || differs[y];
  }
  return any;
}

// The window's surface to present into; null once the window is gone.
SDL_Surface* WindowSurface() {
  return window && !windowGone ? SDL_GetWindowSurface(window) : nullptr;
}

void Present(const uint32_t* pixels, const bool* changedRows) {
  SDL_Surface* target = WindowSurface();
  if (!target) return;
  if (target != shownSurface) windowStale = true;  // a new surface holds nothing yet
  bool differs[KitScreenHeight];
  if (windowStale || shownFrame.size() != static_cast<size_t>(KitScreenWidth) * KitScreenHeight) {
    std::fill(std::begin(differs), std::end(differs), true);
  } else if (!FindChangedRows(pixels, changedRows, differs)) {
    return;  // the window already shows this picture
  }
  const bool whole = windowStale || shownFrame.empty();
  if (whole) {
    shownFrame.assign(pixels, pixels + KitScreenWidth * KitScreenHeight);
  } else {
    for (int y = 0; y < KitScreenHeight; ++y) {
      if (differs[y])
        std::memcpy(&shownFrame[static_cast<size_t>(y) * KitScreenWidth],
                    pixels + static_cast<size_t>(y) * KitScreenWidth,
                    KitScreenWidth * sizeof(uint32_t));
    }
  }
  shownSurface = target;
  windowStale = false;
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint32_t*>(pixels), KitScreenWidth, KitScreenHeight, 32, KitScreenWidth * 4,
      SDL_PIXELFORMAT_RGB888);
  if (!frame) return;
  const bool sameLayout = target->format->BytesPerPixel == 4 &&
                          target->format->Rmask == 0xFF0000u && target->format->Gmask == 0xFF00u &&
                          target->format->Bmask == 0xFFu;
  frameRect = LetterboxRect(target->w, target->h);  // the whole surface at 640x480
  if (target->w == KitScreenWidth && target->h == KitScreenHeight) {
    if (sameLayout && SDL_LockSurface(target) == 0) {  // rows straight into the window
      for (int y = 0; y < KitScreenHeight; ++y) {
        if (!whole && !differs[y]) continue;
        std::memcpy(static_cast<uint8_t*>(target->pixels) + y * target->pitch,
                    pixels + y * KitScreenWidth, KitScreenWidth * 4);
      }
      SDL_UnlockSurface(target);
    } else {
      SDL_BlitSurface(frame, nullptr, target, nullptr);
    }
  } else {
    const SDL_Rect borders[] = {
        {0, 0, target->w, frameRect.y},
        {0, frameRect.y + frameRect.h, target->w, target->h - frameRect.y - frameRect.h},
        {0, frameRect.y, frameRect.x, frameRect.h},
        {frameRect.x + frameRect.w, frameRect.y, target->w - frameRect.x - frameRect.w,
         frameRect.h},
    };
    for (const SDL_Rect& border : borders) {
      if (border.w > 0 && border.h > 0)
        SDL_FillRect(target, &border, SDL_MapRGB(target->format, 0, 0, 0));
    }
    SDL_Rect to = frameRect;
    if (target->format->format != frame->format->format ||
        SDL_SoftStretchLinear(frame, nullptr, target, &to) != 0) {
      SDL_BlitScaled(frame, nullptr, target, &to);
    }
  }
  SDL_FreeSurface(frame);
  SDL_UpdateWindowSurface(window);
}

// While the window is not active and the game must not run then, the pump
// holds the game until the window is active again or closed.
void Pump(const KitPumpPlan& plan) {
  switch (plan.kind) {
    case KitPumpPlan::Poll:
      PollEvents();
      break;
    case KitPumpPlan::Until: {
      // The plan's time is on the clock the caller reads (its low 32 bits).
      const uint64_t now = ClockMs();
      const int32_t left = static_cast<int32_t>(plan.untilMs - static_cast<uint32_t>(now));
      WaitForEventsUntil(now + static_cast<uint64_t>(std::max(left, 0)));
      break;
    }
    case KitPumpPlan::Idle:
      WaitForEventsUntil(ClockMs() + IdleWaitMs);
      break;
  }
  while (!runWhileInactive && !focused && !KitWindowClosed()) WaitForEventsUntil(ClockMs() + 50);
}

// Pumps whatever comes and returns when the clock reads the end.
void Wait(uint32_t ms) {
  const uint64_t end = ClockMs() + ms;
  while (!KitWindowClosed() && ClockMs() < end) WaitForEventsUntil(end);
}

uint32_t Now() {
  return static_cast<uint32_t>(ClockMs());
}

// Has SDL read the devices again (and noticed pads that came or went) at
// the first pad read of each millisecond and of each round over the pads.
void ReadPadsWhenDue(int pad) {
  const uint64_t now = ClockMs();
  if (now == lastPadRead.ms && pad > lastPadRead.pad) {
    lastPadRead.pad = pad;
    return;
  }
  lastPadRead = {now, pad};
  SDL_JoystickUpdate();
}

uint32_t PadBits(int pad) {
  if (!padsStarted) {
    padsStarted = true;
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
      AppLogAdd("Pads could not be read: %s", SDL_GetError());
    RefreshPads();
  }
  ReadPadsWhenDue(pad);
  if (pad < 1 || pad > MaxPads || !pads[pad - 1] || !SDL_JoystickGetAttached(pads[pad - 1]))
    return 0;
  SDL_Joystick* joystick = pads[pad - 1];
  uint32_t bits = 0;
  const int x = SDL_JoystickGetAxis(joystick, 0);
  const int y = SDL_JoystickGetAxis(joystick, 1);
  if (x < -AxisDeadZone) bits |= 1u << 1;
  if (x > AxisDeadZone) bits |= 1u << 2;
  if (y < -AxisDeadZone) bits |= 1u << 3;
  if (y > AxisDeadZone) bits |= 1u << 0;
  const int buttons = SDL_JoystickNumButtons(joystick);
  for (int b = 0; b < buttons && b < PadButtonCount; ++b) {
    if (SDL_JoystickGetButton(joystick, b)) bits |= 1u << (4 + b);
  }
  return bits;
}

void StartTextInput(int x, int y, int height) {
  SDL_Rect rect = {frameRect.x + x * frameRect.w / KitScreenWidth,
                   frameRect.y + y * frameRect.h / KitScreenHeight, 200,
                   height * frameRect.h / KitScreenHeight};
  SDL_SetTextInputRect(&rect);
  SDL_StartTextInput();
}

void StopTextInput() {
  SDL_StopTextInput();
}

[[noreturn]] void EndProgramNow(int exitCode) {
  std::exit(exitCode);
}

const KitBackend sdlBackend = {
    OpenWindow, CloseWindow, Present,        Pump,          Wait,
    Now,        PadBits,     StartTextInput, StopTextInput, EndProgramNow,
};

}  // namespace

const KitBackend& SdlBackend() {
  return sdlBackend;
}
