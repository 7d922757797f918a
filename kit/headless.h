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

// Clock: starts at 0 at StartKit. A wait advances it by the time waited. A
// ProcessMessage advances it as far as the real pump would wait: to the next
// millisecond (or the point the kit learned) when the caller read the clock
// since its last pump, by HeadlessSetPumpStep (default 1 ms) when it did not,
// not at all right after a wait; never past the next scripted event.
uint32_t HeadlessNow();
void HeadlessSetPumpStep(uint32_t ms);

// Scripted input; an event takes effect at the first pump at or after atMs.
void HeadlessKey(uint32_t atMs, int scanCode, bool down);          // DirectInput scan code
void HeadlessPad(uint32_t atMs, int pad, uint32_t padBits);        // pad 1..9 state from then on
void HeadlessText(uint32_t atMs, const std::string& utf8);         // committed text input
void HeadlessComposition(uint32_t atMs, const std::string& utf8);  // input-method preedit
void HeadlessCloseWindow(uint32_t atMs);                           // the user closes the window
void HeadlessClearScript();

// Frames: every CopyFrame / FlipFrame appends the back buffer (640x480,
// 0x00RRGGBB). Only the newest frames are kept (32 by default), so a long
// game does not fill memory; HeadlessPresentCount counts every present.
struct HeadlessFrame {
  uint32_t atMs;                 // virtual time of the present
  std::vector<uint32_t> pixels;  // 640 * 480, row by row
};
size_t HeadlessPresentCount();                       // presents since StartKit or the last clear
size_t HeadlessFrameCount();                         // frames kept
const HeadlessFrame& HeadlessFrameAt(size_t index);  // 0 = oldest kept
const HeadlessFrame& HeadlessLastFrame();
void HeadlessKeepFrames(size_t maxFrames);  // how many of the newest frames to keep (0: all)
void HeadlessClearFrames();
// Called on every present with the frame just kept (or nullptr to remove).
void HeadlessOnPresent(void (*callback)(const HeadlessFrame& frame));
bool SaveFramePng(const HeadlessFrame& frame, const char* path);
// The back buffer as it stands now (not presented).
std::vector<uint32_t> HeadlessBackBuffer();

// Reseeds RandomUpTo (after StartKit), so a test sees the same numbers each run.
void HeadlessSetRandomSeed(uint32_t seed);
// The font file text uses instead of fontconfig's choice; nullptr goes back
// to fontconfig. A file that cannot be opened makes text draw nothing.
void HeadlessSetFontFile(const char* path);
// Drops every rendered string (the fonts stay open), so benchmarks can draw
// with a cold text cache; works with either backend.
void ForgetRenderedTexts();
