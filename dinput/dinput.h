// A small DirectInput-like device layer: a root object, DirectInput objects,
// joysticks from SDL2 (in SDL's device order) and the keyboard of one window,
// with acquisition, cooperative levels, properties and DirectInput's result
// codes. Handles are plain integers; 0 is never a valid handle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using DiResult = int32_t;

constexpr DiResult DI_OK = 0;
constexpr DiResult DI_NOEFFECT = 1;  // success that changed nothing
constexpr DiResult DIERR_OBJECTNOTFOUND = static_cast<DiResult>(0x80070002);
constexpr DiResult DIERR_INVALIDHANDLE = static_cast<DiResult>(0x80070006);
constexpr DiResult DIERR_OTHERAPPHASPRIO = static_cast<DiResult>(0x80070005);
constexpr DiResult DIERR_NOTACQUIRED = static_cast<DiResult>(0x8007000C);
constexpr DiResult DIERR_NOTINITIALIZED = static_cast<DiResult>(0x80070015);
constexpr DiResult DIERR_INPUTLOST = static_cast<DiResult>(0x8007001E);
constexpr DiResult DIERR_INVALIDPARAM = static_cast<DiResult>(0x80070057);
constexpr DiResult DIERR_ACQUIRED = static_cast<DiResult>(0x800700AA);
constexpr DiResult DIERR_UNSUPPORTED = static_cast<DiResult>(0x80004001);
constexpr DiResult DIERR_GENERIC = static_cast<DiResult>(0x80004005);
constexpr DiResult DIERR_DEVICENOTREG = static_cast<DiResult>(0x80040154);

inline bool DiFailed(DiResult r) {
  return r < 0;
}

using DxRoot = int;          // the DirectX root object
using DiObject = int;        // a DirectInput object
using DiDevice = int;        // a device made by a DirectInput object
using DiWindow = uintptr_t;  // the window a device cooperates with

// Device types and enumeration flags.
constexpr uint32_t DIDEVTYPE_KEYBOARD = 3;
constexpr uint32_t DIDEVTYPE_JOYSTICK = 4;
constexpr uint32_t DIEDFL_ATTACHEDONLY = 1;

// Cooperative level flags.
constexpr uint32_t DISCL_EXCLUSIVE = 1;
constexpr uint32_t DISCL_NONEXCLUSIVE = 2;
constexpr uint32_t DISCL_FOREGROUND = 4;
constexpr uint32_t DISCL_BACKGROUND = 8;

struct DiGuid {
  uint8_t bytes[16];
};
bool operator==(const DiGuid& a, const DiGuid& b);

// The system keyboard.
extern const DiGuid GUID_SysKeyboard;

struct DiDeviceInstance {
  DiGuid guidInstance;
  DiGuid guidProduct;
  uint32_t devType;
  std::string instanceName;
  std::string productName;
};

// The standard data formats.
enum DiDataFormat : int { c_dfDIKeyboard = 1, c_dfDIJoystick = 2 };
constexpr uint32_t DiKeyboardStateSize = 256;

// The standard joystick state, 80 bytes.
struct DIJOYSTATE {
  int32_t lX, lY, lZ;
  int32_t lRx, lRy, lRz;
  int32_t rglSlider[2];
  uint32_t rgdwPOV[4];
  uint8_t rgbButtons[32];
};
static_assert(sizeof(DIJOYSTATE) == 80);

// Byte offsets of the axes in DIJOYSTATE, used as property objects.
constexpr uint32_t DIJOFS_X = 0;
constexpr uint32_t DIJOFS_Y = 4;
constexpr uint32_t DIJOFS_Z = 8;
constexpr uint32_t DIJOFS_RX = 12;
constexpr uint32_t DIJOFS_RY = 16;
constexpr uint32_t DIJOFS_RZ = 20;

// Device capabilities: eleven 32-bit fields.
struct DIDEVCAPS {
  uint32_t dwSize;
  uint32_t dwFlags;
  uint32_t dwDevType;
  uint32_t dwAxes;
  uint32_t dwButtons;
  uint32_t dwPOVs;
  uint32_t dwFFSamplePeriod;
  uint32_t dwFFMinTimeResolution;
  uint32_t dwFirmwareRevision;
  uint32_t dwHardwareRevision;
  uint32_t dwFFDriverVersion;
};
constexpr uint32_t DIDC_ATTACHED = 1;

// Property records.
constexpr uint32_t DIPH_DEVICE = 0;
constexpr uint32_t DIPH_BYOFFSET = 1;
struct DIPROPHEADER {
  uint32_t dwSize;
  uint32_t dwHeaderSize;
  uint32_t dwObj;
  uint32_t dwHow;
};
struct DIPROPDWORD {
  DIPROPHEADER diph;
  uint32_t dwData;
};
struct DIPROPRANGE {
  DIPROPHEADER diph;
  int32_t lMin;
  int32_t lMax;
};
static_assert(sizeof(DIPROPDWORD) == 20 && sizeof(DIPROPRANGE) == 24);

enum DiProperty : int { DIPROP_RANGE = 4, DIPROP_DEADZONE = 5, DIPROP_SATURATION = 6 };

// Root object and DirectInput.
DiResult DxCreate(DxRoot* root);
DiResult DxRelease(DxRoot root);
DiResult DxDirectInputCreate(DxRoot root, DiObject* di);
DiResult DiRelease(DiObject di);  // also releases every device it made

DiResult DiEnumDevices(DiObject di, uint32_t devType, uint32_t flags,
                       std::vector<DiDeviceInstance>* list);
DiResult DiCreateDevice(DiObject di, const DiGuid& guid, DiDevice* device);

// Devices.
DiResult DiSetDataFormat(DiDevice device, DiDataFormat format);
DiResult DiSetCooperativeLevel(DiDevice device, DiWindow window, uint32_t flags);
DiResult DiGetCapabilities(DiDevice device, DIDEVCAPS* caps);
DiResult DiSetProperty(DiDevice device, DiProperty property, const DIPROPHEADER* header);
DiResult DiAcquire(DiDevice device);
DiResult DiUnacquire(DiDevice device);
DiResult DiPoll(DiDevice device);
DiResult DiGetDeviceState(DiDevice device, uint32_t size, void* data);

// What the window tells the layer: whether it is the active (foreground)
// window, and its key events by DirectInput scan code. Losing the foreground
// takes every foreground device of that window away and lifts every key.
void DiSetWindowActive(DiWindow window, bool active);
void DiSetKey(DiWindow window, int scanCode, bool down);

// The DirectInput scan code of a Linux input (evdev) key code, 0 when none.
int DiScanCodeFromEvdev(int evdevCode);
// The same for an X key code (evdev code + 8), as Qt's native scan code gives it.
int DiScanCodeFromXKeycode(uint32_t xKeycode);

// How many times SDL's joysticks have been brought up to date (for tests and
// benchmarks: polling and reading every pad once is one update, not one per pad).
uint64_t DiJoystickUpdateCount();

// Test seam: the next call of the given kind fails with code after skip calls
// of that kind succeeded.
enum class DiCall : int {
  DirectInputCreate,
  CreateDevice,
  SetDataFormat,
  SetCooperativeLevel,
  GetCapabilities,
  SetProperty,
  Acquire,
  Count
};
void DiFailCallForTesting(DiCall call, int skip, DiResult code);
void DiClearFailuresForTesting();
