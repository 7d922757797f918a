// The keyboard's key codes as the tool window's key events give them, to
// DirectInput scan codes, through the key table that the game reads too.
#include "common/key_codes.h"
#include "dinput.h"

int DiScanCodeFromEvdev(int evdevCode) {
  return DirectInputOfEvdevKey(evdevCode);
}

int DiScanCodeFromXKeycode(uint32_t xKeycode) {
  if (xKeycode < 8 || xKeycode > 8 + 255) return 0;
  return DiScanCodeFromEvdev(static_cast<int>(xKeycode) - 8);
}
