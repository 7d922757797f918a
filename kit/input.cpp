// Keyboard state per DirectInput scan code, pad bits from the backend, and the
// queue of key presses and text that a line entry reads.
#include <cstring>
#include <deque>

#include "kit/internal.h"
#include "kit/kit.h"

namespace {

constexpr int KeyCount = 256;
bool keyDown[KeyCount];
bool pressUnseen[KeyCount];     // down since the last read of the key
bool releaseWaiting[KeyCount];  // released before any read saw it down

bool ReadKey(int scanCode) {
  const bool down = keyDown[scanCode];
  pressUnseen[scanCode] = false;
  if (releaseWaiting[scanCode]) {
    keyDown[scanCode] = false;
    releaseWaiting[scanCode] = false;
  }
  return down;
}
bool windowClosed = false;

bool lineCapture = false;
std::deque<KitLineEvent> lineEvents;
constexpr size_t MaxLineEvents = 1024;

void QueueLineEvent(KitLineEvent event) {
  if (!lineCapture || lineEvents.size() >= MaxLineEvents) return;
  lineEvents.push_back(std::move(event));
}

}  // namespace

// A key pressed and released between two reads of the state (a quick tap,
// or a press and release within one wait) still reads as down once: its
// release waits until a read has seen it down.
void KitOnKeyState(int scanCode, bool down) {
  if (scanCode <= 0 || scanCode >= KeyCount) return;
  if (down) {
    keyDown[scanCode] = true;
    pressUnseen[scanCode] = true;
    releaseWaiting[scanCode] = false;
  } else if (pressUnseen[scanCode]) {
    releaseWaiting[scanCode] = true;
  } else {
    keyDown[scanCode] = false;
  }
}

void KitOnLineKeyPress(int scanCode) {
  if (scanCode <= 0 || scanCode >= KeyCount) return;
  QueueLineEvent({KitLineEvent::KeyPress, scanCode, {}});
}

void KitOnKey(int scanCode, bool down) {
  KitOnKeyState(scanCode, down);
  if (down) KitOnLineKeyPress(scanCode);
}

void KitReleaseAllKeys() {
  for (int i = 1; i < KeyCount; ++i)
    if (keyDown[i]) KitOnKeyState(i, false);
}

void KitOnText(const char* utf8) {
  QueueLineEvent({KitLineEvent::Text, 0, utf8 ? utf8 : ""});
}

void KitOnComposition(const char* utf8) {
  QueueLineEvent({KitLineEvent::Composition, 0, utf8 ? utf8 : ""});
}

void KitOnWindowClosed() {
  windowClosed = true;
}
bool KitWindowClosed() {
  return windowClosed;
}

void KitResetInput() {
  std::memset(keyDown, 0, sizeof keyDown);
  std::memset(pressUnseen, 0, sizeof pressUnseen);
  std::memset(releaseWaiting, 0, sizeof releaseWaiting);
  windowClosed = false;
  lineCapture = false;
  lineEvents.clear();
}

void StartLineCapture() {
  lineEvents.clear();
  lineCapture = true;
}

// The entry has used the presses made while it ran: a key already released
// goes up now instead of reading as down once more afterwards.
void StopLineCapture() {
  lineCapture = false;
  lineEvents.clear();
  for (int i = 0; i < KeyCount; ++i) {
    if (releaseWaiting[i]) keyDown[i] = false;
    releaseWaiting[i] = pressUnseen[i] = false;
  }
}

bool NextLineEvent(KitLineEvent* event) {
  if (lineEvents.empty()) return false;
  *event = std::move(lineEvents.front());
  lineEvents.pop_front();
  return true;
}

int IsKeyDown(int scanCode) {
  if (scanCode < 0 || scanCode >= KeyCount) return 0;
  return ReadKey(scanCode) ? 1 : 0;
}

int GetKeyStates(char* states) {
  if (!states) return -1;
  for (int i = 0; i < KeyCount; ++i) states[i] = ReadKey(i) ? 1 : 0;
  return 0;
}

uint32_t GetPadBits(int pad) {
  if (pad < 1 || pad > 9) return 0;
  return ActiveBackend().padBits(pad);
}
