// InputLineModal: a one-line entry with the input method that draws and
// presents itself over the screen until Enter, then puts the screen back.
#include <cstring>
#include <string>
#include <vector>

#include "common/sjis.h"
#include "kit/internal.h"
#include "kit/kit.h"

namespace {

// Runs a modal loop that turns queued line events into a Shift-JIS line and redraws only when
// something visible changed. Each pass presents if needed, pumps messages, then drains the queue:
// committed text is converted and appended, a composition replaces the preedit, and key presses
// edit or end the entry. The screen copied at the start is the background of each redraw and is
// put back at the end, whatever the result.
constexpr int EnterScanCode = 28;
constexpr int PadEnterScanCode = 156;
constexpr int BackspaceScanCode = 14;
constexpr uint32_t CaretBlinkMs = 500;

// Gives 0 for a stray continuation byte, an invalid lead or a sequence cut off by the end of the
// text; callers then step one byte on, so their loops still advance. A lead of 0xE3 gives 0xE
// after the shift by 4, hence 3 bytes.
size_t Utf8CharLength(const std::string& text, size_t i) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  size_t length = lead < 0x80           ? 1
                  : (lead >> 5) == 0x6  ? 2
                  : (lead >> 4) == 0xE  ? 3
                  : (lead >> 3) == 0x1E ? 4
                                        : 0;
  if (length == 0 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// Appends each character that has a CP932 form and still fits whole.
void AppendCommitted(std::string* line, const std::string& utf8, size_t maxBytes) {
  for (size_t i = 0; i < utf8.size();) {
    const size_t length = Utf8CharLength(utf8, i);
    if (length == 0) {
      ++i;
      continue;
    }
    std::string sjis;
    const unsigned char first = static_cast<unsigned char>(utf8[i]);
    const bool control = length == 1 && (first < 0x20 || first == 0x7F);
    // A character that does not fit is dropped, but later ones are still tried: with maxBytes 5
    // and 4 bytes held, a two-byte character is skipped (6 > 5) and a following "A" fits.
    if (!control && Utf8CharToSjis(&utf8[i], length, &sjis) &&
        line->size() + sjis.size() <= maxBytes)
      line->append(sjis);
    i += length;
  }
}

// Walks from the front, because a Shift-JIS trail byte can look like a character of its own when
// read from the end.
void RemoveLastCharacter(std::string* line) {
  size_t last = 0;
  for (size_t i = 0; i < line->size(); i += SjisCharLength(line->c_str(), i)) last = i;
  line->resize(line->empty() ? 0 : last);
}

void DrawEntry(const std::vector<uint32_t>& screen, int x, int y, const std::string& line,
               const std::string& compositionUtf8, bool caretOn) {
  // Starting from the saved screen wipes the previous text and caret, which would otherwise pile
  // up.
  std::memcpy(BackBufferPixels(), screen.data(), screen.size() * sizeof(uint32_t));
  MarkBackBufferRows(0, KitScreenHeight);
  const uint32_t white = MakeColorValue(255, 255, 255);
  const int height = TextLineHeight();
  DrawTextAt(x, y, line.c_str(), white, 0);
  int caretX = x + TextWidth(line.c_str());
  if (!compositionUtf8.empty()) {
    // The preedit, shown as best it converts, underlined.
    std::string preedit;
    for (size_t i = 0; i < compositionUtf8.size();) {
      const size_t length = Utf8CharLength(compositionUtf8, i);
      std::string sjis;
      if (length != 0 && Utf8CharToSjis(&compositionUtf8[i], length, &sjis)) preedit += sjis;
      i += length == 0 ? 1 : length;
    }
    DrawTextAt(caretX, y, preedit.c_str(), white, 0);
    const int width = TextWidth(preedit.c_str());
    DrawRectangle(caretX, y + height, caretX + width, y + height + 1, white, 1);
    caretX += width;
  }
  if (caretOn) DrawRectangle(caretX, y, caretX + 2, y + height, white, 1);
}

}  // namespace

int InputLineModal(int x, int y, int maxBytes, char* buffer, int cancelable) {
  if (!buffer || maxBytes < 0 || !KitRunning() || KitWindowClosed()) return -1;
  const uint32_t* back = BackBufferPixels();
  const std::vector<uint32_t> screen(back, back + KitScreenWidth * KitScreenHeight);
  const KitBackend& backend = ActiveBackend();

  std::string line;         // Shift-JIS
  std::string composition;  // UTF-8, as the input method sends it
  int result = -1;
  bool done = false;
  bool dirty = true;
  bool caretOn = true;
  uint32_t blinkAt = backend.now();

  // Capture must be on before text input starts, since events are dropped while it is off.
  StartLineCapture();
  backend.startTextInput(x, y, TextLineHeight());
  while (!done) {
    if (dirty) {
      DrawEntry(screen, x, y, line, composition, caretOn);
      PresentBackBuffer();
      dirty = false;
    }
    // A closed window leaves result at -1, so the buffer stays untouched.
    if (ProcessMessage() == -1) break;
    KitLineEvent event;
    while (!done && NextLineEvent(&event)) {
      switch (event.kind) {
        case KitLineEvent::Text:
          AppendCommitted(&line, event.utf8, static_cast<size_t>(maxBytes));
          composition.clear();
          dirty = true;
          break;
        case KitLineEvent::Composition:
          composition = event.utf8;
          dirty = true;
          break;
        case KitLineEvent::KeyPress:
          if (!composition.empty()) break;  // the input method owns the keys while composing
          if (event.scanCode == EnterScanCode || event.scanCode == PadEnterScanCode) {
            result = 0;
            done = true;
          } else if (event.scanCode == BackspaceScanCode && !line.empty()) {
            RemoveLastCharacter(&line);
            dirty = true;
          } else if (event.scanCode == KitEscapeScanCode && cancelable) {
            done = true;
          }
          break;
      }
    }
    // The unsigned difference survives a clock wrap: from 0xFFFFFF00 to 0xF4 is 500.
    if (backend.now() - blinkAt >= CaretBlinkMs) {
      blinkAt = backend.now();
      caretOn = !caretOn;
      dirty = true;
    }
  }
  backend.stopTextInput();
  StopLineCapture();

  std::memcpy(BackBufferPixels(), screen.data(), screen.size() * sizeof(uint32_t));
  MarkBackBufferRows(0, KitScreenHeight);
  PresentBackBuffer();
  if (result == 0) {
    // The line holds at most maxBytes bytes, so the caller's buffer needs maxBytes + 1 with the
    // terminator.
    std::memcpy(buffer, line.data(), line.size());
    buffer[line.size()] = '\0';
  }
  return result;
}
