/*
 * Compares each device sample with the one before it, so an input counts only at the moment it
 * goes down. PollLoop fills Pad_now and Key_now, DetectInput finds a new press, and AssignPad or
 * AssignKey stores its code in Key_data at Sel_slot before NextSlot moves on. Run_flag is the
 * shared switch: window handlers run by the loop's yield can clear it, and DeviceLost clears it
 * and starts the timer that enters the loop again.
 */
#include "capture.h"

#include <cstring>

#include "devices.h"
#include "form.h"
#include "names.h"
#include "platform.h"
#include "tool_state.h"

namespace {

constexpr int HighestMaskBit = 30;

// Binds code to the selected slot, taking it from the first other slot holding it.
void Assign(KeyBinding code, const std::string& caption) {
  for (int j = 0; j < BindingSlotCount; ++j) {
    if (j != Sel_slot && Key_data[j] == code) {
      Key_data[j] = UnboundKey;
      SetKeyText(j, "");
      break;
    }
  }
  Key_data[Sel_slot] = code;
  SetKeyText(Sel_slot, caption);
}

}  // namespace

void PollLoop() {
  while (Run_flag) {
    YieldToWindowEvents(true);
    // The yield may have run a handler that released the devices and ended the program, so nothing
    // below may use them.
    if (ProgramEnded()) return;
    const int n = PadCount();
    for (int p = 1; p <= n; ++p) {
      if (!PadAlive(static_cast<int16_t>(p))) {
        DeviceLost();
        ReacquirePad(static_cast<int16_t>(p));
        return;
      }
      Pad_now[p] = SamplePad(static_cast<int16_t>(p));
      if (ProgramEnded()) return;
    }
    if (!KeyboardAlive()) {
      DeviceLost();
      ReacquireKeyboard();
      return;
    }
    SampleKeyboard(Key_now);
    DetectInput();
    ImeOff();
  }
}

void DetectInput() {
  const int n = PadCount();
  for (int p = 1; p <= n; ++p) {
    // With 10 buttons last is 13; with 30 the sum 33 is cut to 30 here and to 20 below.
    int last = PadButtonCount(p) + 3;
    if (last > HighestMaskBit) last = HighestMaskBit;
    // Inputs a binding cannot hold (pads above 127, bits above 20) are never bound.
    if (p > HighestBindablePad) last = -1;
    if (last > HighestBindablePadBit) last = HighestBindablePadBit;
    const uint32_t now = static_cast<uint32_t>(Pad_now[p]);
    const uint32_t prev = static_cast<uint32_t>(Pad_prev[p]);
    for (int b = 0; b <= last; ++b) {
      const uint32_t bit = 1u << b;
      if ((now & bit) && !(prev & bit)) {
        AssignPad(static_cast<int16_t>(p), static_cast<int16_t>(b));
        NextSlot();
        // Returning here leaves the previous samples of later pads and of the keyboard as they
        // were, so a press there in the same pass is still new next time and goes to the next
        // slot.
        Pad_prev[p] = Pad_now[p];
        return;
      }
    }
    Pad_prev[p] = Pad_now[p];
  }
  for (int k = 1; k < 256; ++k) {
    if ((Key_now[k] & 0x80) && !(Key_prev[k] & 0x80)) {
      AssignKey(static_cast<int16_t>(k));
      NextSlot();
      std::memcpy(Key_prev, Key_now, sizeof Key_prev);
      return;
    }
  }
  std::memcpy(Key_prev, Key_now, sizeof Key_prev);
}

void NextSlot() {
  Sel_slot = static_cast<int16_t>((Sel_slot + 1) % BindingSlotCount);
  SelectKeySel(Sel_slot);
}

void AssignPad(int16_t pad, int16_t bit) {
  // Pad 2, bit 5 gives 256 * 2 + 5 = 517; ShowKeys splits it back into high byte 2 and low byte 5.
  Assign(static_cast<KeyBinding>(256 * pad + bit), BindingCaption(pad, bit));
}

void AssignKey(int16_t scanCode) {
  Assign(scanCode, BindingCaption(0, scanCode));
}

void DeviceLost() {
  Run_flag = false;
  EnableActiveCheckTimer();
}

void ActiveCheck_T_Timer() {
  // The timer keeps ticking after a restart; a tick during the loop's own yield ends here, so
  // PollLoop is not nested.
  if (Run_flag || ProgramEnded()) return;
  Run_flag = true;
  PollLoop();
}
