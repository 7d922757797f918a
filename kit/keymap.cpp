// Key codes of the window system to the DirectInput numbering of the game's
// keyboard state, through the key table that Padwright binds from
// (common/key_codes.h).
//
// Under X the kit takes each key's X key code from the window's own key
// events: it is the Linux key code + 8, the number Padwright reads too, and
// it names keys that SDL has no scancode for (Wake) or does not number as
// the table does. Without X (SDL's other video drivers, a test's pushed
// events) the kit has only SDL's scancode, whose values on the keyboard page
// are the USB HID usages that the same table carries.
#include "common/key_codes.h"
#include "kit/internal.h"

int DirectInputScanCodeOfXKeycode(unsigned xKeycode) {
  if (xKeycode < 8 || xKeycode > 8 + 255) return 0;
  return DirectInputOfEvdevKey(static_cast<int>(xKeycode) - 8);
}

int DirectInputScanCode(int sdlScancode) {
  return DirectInputOfUsbUsage(sdlScancode);
}
