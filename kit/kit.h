// The game kit: window, frames, drawing, text, input, clock, waits and random
// numbers for the game. The game reaches the outside world only through these
// functions and never includes an SDL header. Results follow the game's rule:
// 0 for success and -1 for failure, unless a function says otherwise.
// Every text is Shift-JIS.
#pragma once

#include <cstdint>

// --- Window and messages -------------------------------------------------

int ChangeWindowMode(int windowed);    // 1: windowed (the only mode used)
int SetWindowTitle(const char* text);  // before StartKit
int SetRunWhileInactive(int flag);     // keep running while not focused
int SetWindowResizable(int flag);      // the user may resize; frames scale
int StartKit();                        // 0, or -1 on failure; seeds RandomUpTo
int EndKit();                          // releases everything; safe to repeat
// Ends the process with the exit code (the game calls EndKit first). With the
// headless backend it throws KitProgramEnd instead, so a test sees the end.
[[noreturn]] void EndProgram(int exitCode);
struct KitProgramEnd {
  int exitCode;
};
int ProcessMessage();                 // 0; -1 on every call once the window closed
int WaitMilliseconds(int ms);         // pumps messages; returns early after a close
int GetMilliseconds(int unused = 0);  // milliseconds; only differences matter
int RandomUpTo(int n);                // uniform 0..n inclusive (MT19937); n < 0 gives 0

// --- Drawing into the 640x480 back buffer --------------------------------

constexpr int KitScreenWidth = 640;
constexpr int KitScreenHeight = 480;
constexpr int KitBackBuffer = -2;

int SetDrawTarget(int target);  // KitBackBuffer
int ClearDrawTarget();          // fill with black
uint32_t MakeColorValue(int r, int g, int b);
int DrawImage(int x, int y, int image, int transparent);  // 1: black pixels skipped
int DrawRectangle(int x1, int y1, int x2, int y2, uint32_t colour, int filled);
int SetBlendMode(int mode, int alpha);  // (1, a): blend at a/255; (0, 255): none
int SetDefaultFontSize(int size);
int SetDefaultFontThickness(int thickness);
int SetDefaultFontType(int type);  // 0 plain, 1 edge, 2 smoothed, 3 both
int DrawTextAt(int x, int y, const char* text, uint32_t colour, uint32_t edgeColour = 0);
int DrawTextFormat(int x, int y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int CopyFrame();                              // present; the back buffer keeps its content
int FlipFrame();                              // present; the back buffer keeps its content
int CreateBlankImage(int width, int height);  // image handle, or -1
int CaptureDrawTarget(int x1, int y1, int x2, int y2, int image, int useAlpha);
int LoadImageFile(const char* path, int flag);  // image handle, or -1
// The loads between these two calls are one batch, made in one go: the
// folders on their paths are read once, as they are at the batch's first
// look into each. Every load outside a batch asks the disk afresh.
int BeginLoadBatch();
int EndLoadBatch();
int SetTextureSplitFlag(int flag);

// --- Input ----------------------------------------------------------------

constexpr int KitEscapeScanCode = 1;

int IsKeyDown(int scanCode);     // 1 while the key (DirectInput code) is down
int GetKeyStates(char* states);  // 256 bytes, 1 per key that is down, else 0
uint32_t GetPadBits(int pad);    // PadBits of pad 1..9; 0 otherwise
// Modal one-line entry with the input method at (x, y): at most maxBytes
// Shift-JIS bytes, never half of a pair. Enter confirms and writes the text
// with a zero byte; Escape does not cancel; a window closed first writes
// nothing. The screen is as before the call. 0 when confirmed, else -1.
int InputLineModal(int x, int y, int maxBytes, char* buffer, int cancelable);

// --- Log ------------------------------------------------------------------

// Appends one line to AppLog.txt in the start directory (printf rules).
int AppLogAdd(const char* format, ...) __attribute__((format(printf, 1, 2)));
