// The headless backend for tests: no window, a virtual clock that moves only
// when the kit pumps or waits, a script of input events keyed to that clock,
// and the presented frames kept for the test to look at.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "kit/headless.h"
#include "kit/internal.h"
#include "kit/kit.h"

namespace {

struct ScriptEvent {
  enum Kind { Key, Pad, Text, Composition, Close } kind;
  uint32_t atMs;
  uint64_t order;  // events at the same time keep the order they were scripted in
  int code;        // scan code, or pad number
  bool down;
  uint32_t padBits;
  std::string utf8;
};

uint32_t clockMs = 0;
uint32_t pumpStepMs = 1;
std::vector<ScriptEvent> script;  // sorted by time, then order
size_t nextEvent = 0;
uint64_t scriptOrder = 0;
uint32_t padState[10];

std::deque<HeadlessFrame> frames;
std::vector<std::vector<uint32_t>> spareFrameBuffers;
size_t keepFrames = 32;
size_t presentCount = 0;
void (*presentCallback)(const HeadlessFrame&) = nullptr;

void AddScriptEvent(ScriptEvent event) {
  event.order = scriptOrder++;
  auto at = std::upper_bound(script.begin() + static_cast<long>(nextEvent), script.end(), event,
                             [](const ScriptEvent& a, const ScriptEvent& b) {
                               return a.atMs != b.atMs ? a.atMs < b.atMs : a.order < b.order;
                             });
  script.insert(at, std::move(event));
}

// Delivers every scripted event due by now; stops after a close.
void DeliverDueEvents() {
  while (nextEvent < script.size() && script[nextEvent].atMs <= clockMs) {
    const ScriptEvent& event = script[nextEvent++];
    switch (event.kind) {
      case ScriptEvent::Key:
        KitOnKey(event.code, event.down);
        break;
      case ScriptEvent::Pad:
        if (event.code >= 1 && event.code <= 9) padState[event.code] = event.padBits;
        break;
      case ScriptEvent::Text:
        KitOnText(event.utf8.c_str());
        break;
      case ScriptEvent::Composition:
        KitOnComposition(event.utf8.c_str());
        break;
      case ScriptEvent::Close:
        KitOnWindowClosed();
        return;
    }
  }
}

bool OpenWindow(const KitWindowSettings&) {
  return true;
}
void CloseWindow() {}

// A full list hands its oldest buffer to the new frame, so a present
// allocates nothing.
void Present(const uint32_t* pixels, const bool*) {
  ++presentCount;
  HeadlessFrame frame;
  frame.atMs = clockMs;
  if (keepFrames != 0 && frames.size() >= keepFrames) {
    frame.pixels = std::move(frames.front().pixels);
    frames.pop_front();
  } else if (!spareFrameBuffers.empty()) {
    frame.pixels = std::move(spareFrameBuffers.back());
    spareFrameBuffers.pop_back();
  }
  frame.pixels.assign(pixels, pixels + KitScreenWidth * KitScreenHeight);
  frames.push_back(std::move(frame));
  if (presentCallback) presentCallback(frames.back());
}

// Moves the clock as a pump that waits would: to the planned time, or to the
// next scripted event when that comes first (a poll does not move it).
void Pump(const KitPumpPlan& plan) {
  uint32_t until = clockMs;
  if (plan.kind == KitPumpPlan::Idle) until = clockMs + pumpStepMs;
  if (plan.kind == KitPumpPlan::Until && static_cast<int32_t>(plan.untilMs - clockMs) > 0)
    until = plan.untilMs;
  if (nextEvent < script.size() && script[nextEvent].atMs > clockMs)
    until = std::min(until, script[nextEvent].atMs);
  clockMs = std::max(clockMs, until);
  DeliverDueEvents();
}

// Moves the clock to the end of the wait, stopping at a close on the way.
void Wait(uint32_t ms) {
  const uint32_t end = clockMs + ms;
  DeliverDueEvents();
  while (!KitWindowClosed() && clockMs < end) {
    uint32_t next = end;
    if (nextEvent < script.size()) next = std::min(end, std::max(clockMs, script[nextEvent].atMs));
    clockMs = next == clockMs ? clockMs + 1 : next;
    DeliverDueEvents();
  }
}

uint32_t Now() {
  return clockMs;
}

uint32_t PadBits(int pad) {
  return pad >= 1 && pad <= 9 ? padState[pad] : 0;
}

void StartTextInput(int, int, int) {}
void StopTextInput() {}

[[noreturn]] void EndProgramByThrow(int exitCode) {
  throw KitProgramEnd{exitCode};
}

const KitBackend headlessBackend = {
    OpenWindow, CloseWindow, Present,        Pump,          Wait,
    Now,        PadBits,     StartTextInput, StopTextInput, EndProgramByThrow,
};

}  // namespace

const KitBackend& HeadlessBackend() {
  return headlessBackend;
}

void ResetHeadlessRun() {
  clockMs = 0;
  std::fill(std::begin(padState), std::end(padState), 0u);
  HeadlessClearFrames();
}

void EndHeadlessRun() {
  HeadlessClearScript();
}

uint32_t HeadlessNow() {
  return clockMs;
}
void HeadlessSetPumpStep(uint32_t ms) {
  pumpStepMs = ms;
}

void HeadlessKey(uint32_t atMs, int scanCode, bool down) {
  AddScriptEvent({ScriptEvent::Key, atMs, 0, scanCode, down, 0, {}});
}

void HeadlessPad(uint32_t atMs, int pad, uint32_t padBits) {
  AddScriptEvent({ScriptEvent::Pad, atMs, 0, pad, false, padBits, {}});
}

void HeadlessText(uint32_t atMs, const std::string& utf8) {
  AddScriptEvent({ScriptEvent::Text, atMs, 0, 0, false, 0, utf8});
}

void HeadlessComposition(uint32_t atMs, const std::string& utf8) {
  AddScriptEvent({ScriptEvent::Composition, atMs, 0, 0, false, 0, utf8});
}

void HeadlessCloseWindow(uint32_t atMs) {
  AddScriptEvent({ScriptEvent::Close, atMs, 0, 0, false, 0, {}});
}

void HeadlessClearScript() {
  script.clear();
  nextEvent = 0;
}

size_t HeadlessPresentCount() {
  return presentCount;
}
size_t HeadlessFrameCount() {
  return frames.size();
}
const HeadlessFrame& HeadlessFrameAt(size_t index) {
  return frames.at(index);
}

const HeadlessFrame& HeadlessLastFrame() {
  static const HeadlessFrame none{0, std::vector<uint32_t>(KitScreenWidth * KitScreenHeight, 0)};
  return frames.empty() ? none : frames.back();
}

void HeadlessKeepFrames(size_t maxFrames) {
  keepFrames = maxFrames;
  while (keepFrames != 0 && frames.size() > keepFrames) frames.pop_front();
}

void HeadlessClearFrames() {
  for (HeadlessFrame& frame : frames) {
    if (spareFrameBuffers.size() < 8) spareFrameBuffers.push_back(std::move(frame.pixels));
  }
  frames.clear();
  presentCount = 0;
}

void HeadlessOnPresent(void (*callback)(const HeadlessFrame& frame)) {
  presentCallback = callback;
}

bool SaveFramePng(const HeadlessFrame& frame, const char* path) {
  if (frame.pixels.size() != static_cast<size_t>(KitScreenWidth) * KitScreenHeight || !path)
    return false;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint32_t*>(frame.pixels.data()), KitScreenWidth, KitScreenHeight, 32,
      KitScreenWidth * 4, SDL_PIXELFORMAT_RGB888);
  if (!surface) return false;
  const bool saved = IMG_SavePNG(surface, path) == 0;
  SDL_FreeSurface(surface);
  return saved;
}

std::vector<uint32_t> HeadlessBackBuffer() {
  const uint32_t* pixels = BackBufferPixels();
  return std::vector<uint32_t>(pixels, pixels + KitScreenWidth * KitScreenHeight);
}
