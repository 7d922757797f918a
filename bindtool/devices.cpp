/*
 * Owns the DirectInput objects and turns device states into the masks and tables that the capture
 * loop compares. InitDirectInput must come first: it fills Pad_list, Pad_dev and Pad_caps together
 * and sets Run_flag once set-up is through. PadAlive and KeyboardAlive only poll and judge the
 * code, while SamplePad and SampleKeyboard acquire a device again where needed before reading it.
 * ReleaseDX unacquires the devices before it releases the objects behind them.
 */
#include "devices.h"

#include <vector>

#include "form.h"
#include "ime.h"
#include "platform.h"
#include "tool_state.h"

namespace {

DxRoot DX7_obj = 0;
DiObject DI_obj = 0;
DiDevice Key_dev = 0;
// Stays false until enumeration succeeds, so PadCount gives 0 after an earlier failure.
bool havePadList = false;
std::vector<DiDeviceInstance> Pad_list;
std::vector<DiDevice> Pad_dev;    // 0..count; entry 0 and failed pads stay 0
std::vector<DIDEVCAPS> Pad_caps;  // 0..count; entry 0 never filled

constexpr uint32_t AxisOffsets[4] = {DIJOFS_X, DIJOFS_Y, DIJOFS_Z, DIJOFS_RZ};
constexpr int HighestPadBit = 30;  // bit 31 would be the sign of the mask

DiDevice PadDevice(int pad) {
  // Callers pass the 0 for a bad number or a failed pad straight to the device calls and go by the
  // code that comes back.
  return (pad >= 1 && pad < static_cast<int>(Pad_dev.size())) ? Pad_dev[pad] : 0;
}

DIPROPDWORD ValueRecord(uint32_t axisOffset, uint32_t value) {
  // DIPH_BYOFFSET makes the offset name one axis of the data format, so each axis needs a record
  // of its own.
  return {{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), axisOffset, DIPH_BYOFFSET}, value};
}

// Percent in 1/10000 of the travel, formed as a signed 16-bit value.
uint32_t PercentUnits(int16_t percent) {
  // 70 percent gives 7000; the slider ends at 100, so 10000 is the most it sends, well within 16
  // bits.
  return static_cast<uint32_t>(static_cast<int16_t>(percent * 100));
}

void FailInit() {
  ShowMessageBox("初期化エラー");
  ReleaseDX();
}

}  // namespace

void InitDX() {
  InitDirectInput();
}

void InitDirectInput() {
  Key_dev = 0;
  DI_obj = 0;
  havePadList = false;
  Pad_list.clear();
  Pad_dev.clear();
  Pad_caps.clear();
  const DiWindow window = Form1Handle();

  if (DX7_obj == 0 && DiFailed(DxCreate(&DX7_obj))) return FailInit();
  if (DiFailed(DxDirectInputCreate(DX7_obj, &DI_obj))) return FailInit();
  if (DiFailed(DiCreateDevice(DI_obj, GUID_SysKeyboard, &Key_dev))) return FailInit();
  if (DiFailed(DiSetDataFormat(Key_dev, c_dfDIKeyboard))) return FailInit();
  // DISCL_FOREGROUND takes the device away when the window loses the foreground, so losing it is
  // an ordinary event that the capture loop has to recover from.
  if (DiFailed(DiSetCooperativeLevel(Key_dev, window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)))
    return FailInit();
  if (DiFailed(DiEnumDevices(DI_obj, DIDEVTYPE_JOYSTICK, DIEDFL_ATTACHEDONLY, &Pad_list)))
    return FailInit();
  havePadList = true;
  const int count = static_cast<int>(Pad_list.size());
  // The extra entry lets pad p sit at index p here, while Pad_list stays zero-based: pad 1 is
  // Pad_list[0].
  Pad_dev.assign(count + 1, 0);
  Pad_caps.assign(count + 1, DIDEVCAPS{});
  if (count == 0) {
    Run_flag = true;
    return;
  }
  for (int p = 1; p <= count; ++p) {
    // Up to its capabilities the first pad must succeed; every later step,
    // and every step of a later pad, is skipped when it fails.
    const bool mustSucceed = p == 1;
    Pad_dev[p] = 0;
    DiResult r = DiCreateDevice(DI_obj, Pad_list[p - 1].guidInstance, &Pad_dev[p]);
    if (DiFailed(r)) Pad_dev[p] = 0;
    if (DiFailed(r) && mustSucceed) return FailInit();
    r = DiSetDataFormat(Pad_dev[p], c_dfDIJoystick);
    if (DiFailed(r) && mustSucceed) return FailInit();
    r = DiSetCooperativeLevel(Pad_dev[p], window, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    if (DiFailed(r) && mustSucceed) return FailInit();
    // DirectInput requires the caller to fill in the size before the call.
    Pad_caps[p].dwSize = sizeof(DIDEVCAPS);
    r = DiGetCapabilities(Pad_dev[p], &Pad_caps[p]);
    // An emptied record reports 0 buttons, so such a pad is read for directions only.
    if (DiFailed(r)) Pad_caps[p] = DIDEVCAPS{};
    if (DiFailed(r) && mustSucceed) return FailInit();

    for (uint32_t axis : AxisOffsets) {
      DIPROPDWORD deadZone = ValueRecord(axis, 5000);
      DiSetProperty(Pad_dev[p], DIPROP_DEADZONE, &deadZone.diph);
    }
    SetSaturation(static_cast<int16_t>(p), 1);
    // The range is centred on 0 so that SamplePad can take a direction from the sign of an axis
    // alone.
    DIPROPRANGE range{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, -1000, 1000};
    DiSetProperty(Pad_dev[p], DIPROP_RANGE, &range.diph);
    DiAcquire(Pad_dev[p]);
  }
  Run_flag = true;
}

void ReleaseDX() {
  if (Key_dev != 0) DiUnacquire(Key_dev);
  for (int p = 1; p <= PadCount(); ++p)
    if (PadDevice(p) != 0) DiUnacquire(PadDevice(p));
  YieldToWindowEvents();
  if (DI_obj != 0) DiRelease(DI_obj);
  if (DX7_obj != 0) DxRelease(DX7_obj);
  // Cleared so that a second call skips these releases and a new set-up creates the root object
  // again.
  DI_obj = 0;
  DX7_obj = 0;
}

void SetDeadZone(int16_t pad, int16_t percent) {
  for (uint32_t axis : AxisOffsets) {
    DIPROPDWORD record = ValueRecord(axis, PercentUnits(percent));
    DiSetProperty(PadDevice(pad), DIPROP_DEADZONE, &record.diph);
  }
}

DiResult SetSaturation(int16_t pad, int16_t percent) {
  for (uint32_t axis : {DIJOFS_X, DIJOFS_Y}) {
    DIPROPDWORD record = ValueRecord(axis, PercentUnits(percent));
    // The first failing axis ends the loop, so after a failure on X, Y keeps its old saturation.
    const DiResult r = DiSetProperty(PadDevice(pad), DIPROP_SATURATION, &record.diph);
    if (DiFailed(r)) return r;
  }
  return DI_OK;
}

int PadCount() {
  return havePadList ? static_cast<int>(Pad_list.size()) : 0;
}

std::string PadListName(int pad) {
  return (pad >= 1 && pad <= PadCount()) ? Pad_list[pad - 1].instanceName : std::string();
}

int PadButtonCount(int pad) {
  return (pad >= 1 && pad < static_cast<int>(Pad_caps.size()))
             ? static_cast<int>(Pad_caps[pad].dwButtons)
             : 0;
}

bool IsLostCode(DiResult code) {
  // DIERR_INVALIDPARAM stands for the runtime's "invalid procedure call" (5).
  return code == DIERR_NOTACQUIRED || code == DIERR_INPUTLOST || code == DIERR_INVALIDPARAM ||
         code == DIERR_OTHERAPPHASPRIO;
}

bool PadAlive(int16_t pad) {
  // Only the lost codes count; a poll that fails in another way still leaves the pad alive.
  return !IsLostCode(DiPoll(PadDevice(pad)));
}

int32_t SamplePad(int16_t pad) {
  YieldToWindowEventsWhenDue();
  const DiDevice device = PadDevice(pad);
  const DiResult polled = DiPoll(device);
  // One attempt to get the pad back within the same sample; if it fails, the read below fails too
  // and gives 0.
  if (polled == DIERR_NOTACQUIRED || polled == DIERR_INPUTLOST) {
    DiAcquire(device);
    DiPoll(device);
  }
  DIJOYSTATE state{};
  // A failed read looks like a pad with nothing pressed, so an input held through it counts as a
  // new press once reading works again.
  if (DiFailed(DiGetDeviceState(device, sizeof state, &state))) return 0;
  uint32_t mask = 0;
  if (state.lY < 0) mask |= PadUp;
  if (state.lY > 0) mask |= PadDown;
  if (state.lX < 0) mask |= PadLeft;
  if (state.lX > 0) mask |= PadRight;
  const int buttons = PadButtonCount(pad);
  // Three limits apply: the pad's own count, the 32 entries of rgbButtons, and bit 30 as the last
  // that keeps the mask from turning negative.
  for (int n = 0; n < buttons && n < 32 && PadFirstButtonBit + n <= HighestPadBit; ++n)
    if (state.rgbButtons[n] != 0) mask |= 1u << (PadFirstButtonBit + n);
  return static_cast<int32_t>(mask);
}

bool KeyboardAlive() {
  return !IsLostCode(DiPoll(Key_dev));
}

void SampleKeyboard(uint8_t table[256]) {
  const DiResult acquired = DiAcquire(Key_dev);
  if (acquired == DIERR_NOTACQUIRED || acquired == DIERR_INPUTLOST) DiAcquire(Key_dev);
  // Zeroed first, so a failed read reports every key as up. Entry 0 of the table is not written,
  // and DetectInput starts at 1 as well.
  uint8_t state[DiKeyboardStateSize] = {};
  DiGetDeviceState(Key_dev, sizeof state, state);
  for (int code = 1; code < 256; ++code) table[code] = state[code] & 0x80;
}

void ReacquirePad(int16_t pad) {
  DiAcquire(PadDevice(pad));
  DiPoll(PadDevice(pad));
}

void ReacquireKeyboard() {
  DiAcquire(Key_dev);
  DiPoll(Key_dev);
}

void ImeOff() {
  QWidget* window = Form1Window();
  const ImeContext context = ImmGetContext(window);
  // PollLoop calls this on every pass, so the input method is disturbed only when it is found
  // open.
  if (ImmGetOpenStatus(context) == 1) ImmSetOpenStatus(context, 0);
  ImmReleaseContext(window, context);
}
