// What the kit's own .cpp files share: the backend table, the back buffer,
// the image table, the event sinks the backends feed, and small helpers.
// Nothing outside kit/ includes this header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// --- Backends ---------------------------------------------------------------

struct KitWindowSettings {
  bool windowed;
  bool resizable;
  bool runWhileInactive;
  std::string titleUtf8;
};

// One small table of functions that the kit calls for everything outside:
// window and present, event pump, clock and sleep, pads, text input.
struct KitBackend {
  bool (*openWindow)(const KitWindowSettings& settings);  // false: no window
  void (*closeWindow)();
  // KitScreenWidth x KitScreenHeight, 0x00RRGGBB; rows not marked in
  // changedRows hold what the previous present showed.
  void (*present)(const uint32_t* pixels, const bool* changedRows);
  // One message pump: handles what the window system has queued and, as the
  // kit planned it (KitPlanPump), waits for the next event no longer than
  // that.
  void (*pump)(const struct KitPumpPlan& plan);
  void (*wait)(uint32_t ms);     // waits, pumping; returns early after a close
  uint32_t (*now)();             // milliseconds
  uint32_t (*padBits)(int pad);  // 1..9; 0 when not attached
  void (*startTextInput)(int x, int y, int height);
  void (*stopTextInput)();
  void (*endProgram)(int exitCode);  // does not return
};

// How long one ProcessMessage may wait for the window system.
struct KitPumpPlan {
  enum Kind {
    Poll,   // handle what is queued, do not wait
    Until,  // wait for an event until the clock reads untilMs
    Idle,   // the caller reads no clock: wait for an event, a short while at most
  } kind;
  uint32_t untilMs;
};

const KitBackend& SdlBackend();
const KitBackend& HeadlessBackend();
const KitBackend& ActiveBackend();
bool KitRunning();        // between StartKit and EndKit
void ResetHeadlessRun();  // clock to 0, frames and pads cleared (at StartKit)
void EndHeadlessRun();    // script cleared (at EndKit)

// --- Event sinks (the backends call these) -----------------------------------

void KitOnKey(int scanCode, bool down);       // DirectInput scan code: its state and a line entry
void KitOnKeyState(int scanCode, bool down);  // the keyboard state only
void KitOnLineKeyPress(int scanCode);         // a line entry only
void KitReleaseAllKeys();                     // the window lost the keyboard
void KitOnText(const char* utf8);             // committed text
void KitOnComposition(const char* utf8);      // input-method preedit ("" ends it)
void KitOnWindowClosed();
bool KitWindowClosed();
void KitResetInput();  // all keys up, no pending text (at StartKit and EndKit)

// While a line entry runs, key presses, text and composition are queued for it.
struct KitLineEvent {
  enum Kind { KeyPress, Text, Composition } kind;
  int scanCode;
  std::string utf8;
};
void StartLineCapture();
void StopLineCapture();
bool NextLineEvent(KitLineEvent* event);

// DirectInput scan code of an X key code or of an SDL scancode, 0 when it
// has none (keymap.cpp).
int DirectInputScanCodeOfXKeycode(unsigned xKeycode);
int DirectInputScanCode(int sdlScancode);

// --- Back buffer, images, drawing --------------------------------------------

uint32_t* BackBufferPixels();  // 640 x 480, 0x00RRGGBB
// Code that writes into the back buffer marks the box [x1, x2) x [y1, y2),
// or the rows [top, bottom), it wrote.
void MarkBackBufferBox(int x1, int y1, int x2, int y2);
void MarkBackBufferRows(int top, int bottom);
const bool* BackBufferRowsChanged();  // KitScreenHeight flags: written since the last present
void ForgetBackBufferChanges();

struct KitImage {
  bool used;
  bool hasAlpha;     // the top byte of each pixel is its opacity
  uint64_t version;  // new for each image and each change of its pixels
  int width;
  int height;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, or 0xAARRGGBB with hasAlpha
};

int AddImage(KitImage&& image);  // handle, or -1 when the table is full
KitImage* ImageOfHandle(int handle);
void ReleaseAllImages();

// Current blend: 255 = opaque.
int CurrentBlendAlpha();

// Blends colour (0x00RRGGBB) over dst at opacity 0..255, each channel
// rounded to the nearest of (src * alpha + dst * (255 - alpha)) / 255; red
// and blue share one multiply (16 bits apart), green has its own.
inline uint32_t BlendPixel(uint32_t dst, uint32_t src, uint32_t alpha) {
  const uint32_t inverse = 255 - alpha;
  uint32_t rb = (src & 0xFF00FFu) * alpha + (dst & 0xFF00FFu) * inverse + 0x800080u;
  rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  uint32_t g = (src & 0xFF00u) * alpha + (dst & 0xFF00u) * inverse + 0x8000u;
  g = ((g + ((g >> 8) & 0xFF00u)) >> 8) & 0xFF00u;
  return rb | g;
}

// On a processor with AVX2 the per-pixel loops run a version built for it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KIT_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define KIT_PIXEL_LOOP
#endif

void PresentBackBuffer();

// A screen redrawn pass after pass from the same full-screen image and the
// same texts (the title) is left as it is: the texts drawn since that image
// filled the screen are noted, and when it fills the screen again, texts
// that repeat them in order are skipped, since the back buffer holds them
// already. Anything else first makes the back buffer what the calls so far
// have drawn.
struct KitTextDraw {
  std::string sjis;
  int x, y;
  uint32_t colour, edgeColour;
  int size, thickness, type, blend;
};
// True when this text is the next of the repeated ones (nothing to draw).
bool SkipRepeatedText(const char* sjis, int x, int y, uint32_t colour, uint32_t edgeColour,
                      int size, int thickness, int type, int blend);
void NoteTextDrawn(KitTextDraw&& text);
void ForgetTextsSinceFill();
// Marks a box that a text wrote (the notes stay valid).
void MarkTextBox(int x1, int y1, int x2, int y2);
// Draws a noted text again with its own settings (text.cpp).
void RedrawText(const KitTextDraw& text);

// --- Text ---------------------------------------------------------------------

std::string SjisToUtf8(const char* sjis);
std::string SjisToUtf8(const char* sjis, size_t length);
// The CP932 bytes of one UTF-8 character; false when it has none.
bool Utf8CharToSjis(const char* utf8, size_t length, std::string* out);
void ReleaseFonts();
int TextLineHeight();  // of the default font as set now
int TextWidth(const char* sjis);

// --- Log and files ---------------------------------------------------------------

void StartLog(const std::string& hostDirectory);
void BindKitFileTable();
void ReleaseKitFileTable();
void RecordStartDirectory();
void RestoreStartDirectory();

// --- Clock and random ---------------------------------------------------------

void SeedRandom(uint32_t seed);
uint32_t WallClockSeed();
