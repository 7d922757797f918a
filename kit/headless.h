// The kit's headless backend, for tests: a virtual millisecond clock that
// advances only when the kit waits or pumps, a script of input events keyed to
// that clock, and every presented frame kept for the test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Choose the backend before StartKit. The default is the SDL backend.
void UseHeadlessBackend(bool headless);
bool HeadlessBackendInUse();

// Clock: starts at 0 at StartKit. Each ProcessMessage advances it by
// HeadlessPumpStepMs (default 1 ms); a wait advances it by the time waited.
uint32_t HeadlessNow();
void HeadlessSetPumpStep(uint32_t ms);

// Scripted input; an event takes effect at the first pump at or after atMs.
void HeadlessKey(uint32_t atMs, int scanCode, bool down);        // DirectInput scan code
void HeadlessPad(uint32_t atMs, int pad, uint32_t padBits);      // pad 1..9 state from then on
void HeadlessText(uint32_t atMs, const std::string& utf8);       // committed text input
void HeadlessComposition(uint32_t atMs, const std::string& utf8);  // input-method preedit
void HeadlessCloseWindow(uint32_t atMs);                         // the user closes the window
void HeadlessClearScript();

// Frames: every CopyFrame / FlipFrame appends the back buffer (640x480, 0xAARRGGBB).
struct HeadlessFrame {
  uint32_t atMs;
  std::vector<uint32_t> pixels;
};
size_t HeadlessFrameCount();
const HeadlessFrame& HeadlessFrameAt(size_t index);
const HeadlessFrame& HeadlessLastFrame();
void HeadlessKeepFrames(size_t maxFrames);  // keep only the newest frames (0: all)
void HeadlessClearFrames();
bool SaveFramePng(const HeadlessFrame& frame, const char* path);
// The back buffer as it stands now (not presented).
std::vector<uint32_t> HeadlessBackBuffer();
