// The real backend: an SDL2 window with a renderer that scales the back
// buffer to the window (aspect kept), SDL's event queue, clock and joysticks.
#include <SDL2/SDL.h>

#include <cstdlib>

#include "kit/internal.h"
#include "kit/kit.h"

namespace {

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* frameTexture = nullptr;
bool focused = true;
bool runWhileInactive = true;

constexpr int MaxPads = 9;
SDL_Joystick* pads[MaxPads];  // pad n is SDL's joystick device n - 1
bool padsChanged = true;
constexpr int AxisDeadZone = 8192;  // of SDL's -32768..32767
constexpr int PadButtonCount = 24;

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

void HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      KitOnWindowClosed();
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) KitOnWindowClosed();
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused = true;
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focused = false;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      KitOnKey(DirectInputScanCode(event.key.keysym.scancode), event.type == SDL_KEYDOWN);
      break;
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
}

// Handles what is queued; when nothing was, gives the CPU back for waitMs.
void PumpEvents(int waitMs) {
  SDL_Event event;
  bool handled = false;
  while (SDL_PollEvent(&event)) {
    HandleEvent(event);
    handled = true;
  }
  if (padsChanged) RefreshPads();
  if (!handled && waitMs > 0) SDL_Delay(static_cast<Uint32>(waitMs));
}

bool OpenWindow(const KitWindowSettings& settings) {
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, settings.runWhileInactive ? "1" : "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) != 0) {
    AppLogAdd("SDL could not start: %s", SDL_GetError());
    return false;
  }
  Uint32 flags = SDL_WINDOW_SHOWN;
  if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (!settings.windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window = SDL_CreateWindow(settings.titleUtf8.c_str(), SDL_WINDOWPOS_CENTERED,
                            SDL_WINDOWPOS_CENTERED, KitScreenWidth, KitScreenHeight, flags);
  if (window) renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer && window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer) {
    SDL_RenderSetLogicalSize(renderer, KitScreenWidth, KitScreenHeight);
    frameTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     KitScreenWidth, KitScreenHeight);
  }
  if (!frameTexture) {
    AppLogAdd("The window could not be created: %s", SDL_GetError());
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    renderer = nullptr;
    window = nullptr;
    SDL_Quit();
    return false;
  }
  SDL_StopTextInput();  // text input runs only inside a line entry
  focused = true;
  runWhileInactive = settings.runWhileInactive;
  padsChanged = true;
  PumpEvents(0);
  return true;
}

void CloseWindow() {
  ClosePads();
  if (frameTexture) SDL_DestroyTexture(frameTexture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  frameTexture = nullptr;
  renderer = nullptr;
  window = nullptr;
  SDL_Quit();
}

void Present(const uint32_t* pixels) {
  if (!frameTexture) return;
  SDL_UpdateTexture(frameTexture, nullptr, pixels, KitScreenWidth * 4);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, frameTexture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
}

// While the window is not active and the game must not run then, the pump
// holds the game until the window is active again or closed.
void Pump() {
  PumpEvents(1);
  while (!runWhileInactive && !focused && !KitWindowClosed()) PumpEvents(50);
}

void Wait(uint32_t ms) {
  const Uint64 end = SDL_GetTicks64() + ms;
  for (;;) {
    const Uint64 now = SDL_GetTicks64();
    if (now >= end || KitWindowClosed()) return;
    PumpEvents(static_cast<int>(end - now < 10 ? end - now : 10));
  }
}

uint32_t Now() {
  return static_cast<uint32_t>(SDL_GetTicks64());
}

uint32_t PadBits(int pad) {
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
  int wx = x, wy = y;
  if (renderer)
    SDL_RenderLogicalToWindow(renderer, static_cast<float>(x), static_cast<float>(y), &wx, &wy);
  SDL_Rect rect = {wx, wy, 200, height};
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
