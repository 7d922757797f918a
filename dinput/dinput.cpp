/*
 * Emulates DirectInput's objects, devices and acquisition rules on top of SDL2 joysticks and a key
 * table that the window's events fill. All state sits in fixed tables at file level, and a handle
 * is a table index plus one, so 0 names no slot. A device is created, given a data format and, if
 * wanted, a cooperative level, and then acquired; polls and state reads fail until that is done.
 * When a window leaves the foreground, its foreground devices lose their acquisition and report
 * input lost until they are acquired or unacquired.
 */
#include "dinput.h"

#include <SDL.h>

#include <cmath>
#include <cstring>

namespace {

constexpr int MaxRoots = 4;
constexpr int MaxObjects = 4;
// A DirectInput object makes the keyboard and up to 255 joysticks: pads are
// numbered up to 127 in a binding, and every pad listed must be usable.
constexpr int MaxDevices = 256;
// Bounds the windows active at the same time, not the windows seen over a run, because an entry is
// freed when its window turns inactive.
constexpr int MaxWindows = 8;
constexpr int AxisSlots = 8;  // X, Y, Z, Rx, Ry, Rz and the two sliders

// One slot of the devices table; a zeroed record is a free slot. For a pad the record owns its
// open SDL handle, for the keyboard joystick stays null.
struct DeviceRecord {
  bool used;
  // DiRelease finds the devices it must close through this handle.
  DiObject owner;
  bool keyboard;
  SDL_Joystick* joystick;
  DiDataFormat format;  // 0 until set
  DiWindow window;
  uint32_t cooperation;  // 0: DirectInput's default, non-exclusive background
  // Never true together with lost: the code that sets one of them clears the other.
  bool acquired;
  bool lost;    // acquisition taken away; reported as input lost until acquired again
  bool unread;  // holds data of the last joystick update that was not read yet
  // Dead zone and saturation count in ten-thousandths of the travel from the centre to one end, so
  // 5000 is half way.
  int32_t deadZone[AxisSlots];
  int32_t saturation[AxisSlots];
  // DiSetProperty accepts a range only when its minimum is below its maximum.
  int32_t rangeMin[AxisSlots];
  int32_t rangeMax[AxisSlots];
};

// An entry whose window is 0 is free.
struct WindowRecord {
  DiWindow window;
  bool active;
};

// A failure that fires once: skip counts the calls still let through before it.
struct InjectedFailure {
  bool armed;
  int skip;
  DiResult code;
};

bool rootUsed[MaxRoots];
bool objectUsed[MaxObjects];
DeviceRecord devices[MaxDevices];
WindowRecord windows[MaxWindows];
// Indexed by scan code, 0x80 for down and 0 for up. There is one table for all keyboard devices,
// whichever window or object they belong to.
uint8_t keyState[DiKeyboardStateSize];
InjectedFailure failures[static_cast<int>(DiCall::Count)];
// SDL brings every joystick up to date at once; this counts those updates.
uint64_t joystickUpdates = 0;

// One past the highest slot of devices ever used: updates look at no more.
int devicesInUse = 0;

// One SDL update refreshes all open pads, so each of them is marked as holding new data, not just
// the one whose poll asked for it. DiPoll relies on these marks to leave out needless updates.
void UpdateJoysticks() {
  SDL_JoystickUpdate();
  ++joystickUpdates;
  for (int i = 0; i < devicesInUse; ++i)
    if (devices[i].used && devices[i].joystick) devices[i].unread = true;
}

// Writes code only when it returns true. With skip 1 the first call lowers skip to 0 and passes,
// the second disarms the failure and fails, and the third passes again.
bool Failing(DiCall call, DiResult* code) {
  InjectedFailure& f = failures[static_cast<int>(call)];
  if (!f.armed) return false;
  if (f.skip > 0) {
    --f.skip;
    return false;
  }
  f.armed = false;
  *code = f.code;
  return true;
}

// Checks the range before it indexes, and gives null for a free slot too, so the handle of a
// released device is refused until its slot is taken again.
DeviceRecord* FindDevice(DiDevice device) {
  if (device < 1 || device > MaxDevices) return nullptr;
  DeviceRecord* d = &devices[device - 1];
  return d->used ? d : nullptr;
}

// Window 0 must never match, since free entries carry it. A window without an entry counts as
// inactive.
bool WindowActive(DiWindow window) {
  for (const WindowRecord& w : windows)
    if (w.window == window && window != 0) return w.active;
  return false;
}

// Builds an instance guid from a fixed tag and SDL's instance id, low byte first: id 258 gives
// bytes 2, 1, 0, 0 after the tag. The id differs between two pads of the same model, which SDL's
// device guid need not do.
DiGuid JoystickInstanceGuid(SDL_JoystickID id) {
  DiGuid g{};
  g.bytes[0] = 'S';
  g.bytes[1] = 'D';
  g.bytes[2] = 'L';
  g.bytes[3] = 'J';
  const uint32_t u = static_cast<uint32_t>(id);
  for (int i = 0; i < 4; ++i) g.bytes[4 + i] = static_cast<uint8_t>(u >> (8 * i));
  return g;
}

// SDL reports an error as a negative count, which becomes 0 here. The upper limit keeps axis
// numbers inside the eight-entry arrays of DeviceRecord.
int AxisCount(const DeviceRecord& d) {
  if (!d.joystick) return 0;
  const int n = SDL_JoystickNumAxes(d.joystick);
  return n < 0 ? 0 : (n > AxisSlots ? AxisSlots : n);
}

// An axis's raw SDL value through the dead zone, saturation and range.
int32_t ScaleAxis(int raw, int32_t deadZone, int32_t saturation, int32_t lo, int32_t hi) {
  // A signed 16-bit axis reaches -32768 but only 32767, so each side is divided by its own end and
  // both reach exactly full deflection.
  const double unit = raw >= 0 ? raw / 32767.0 : raw / 32768.0;
  const double travel = std::fabs(unit) * 10000.0;
  double amount;  // 0 at the centre, 1 at full deflection
  // The dead zone is tested first, so a saturation at or below it never reaches the division. With
  // dead zone 5000 and saturation 100, raw 16000 travels 4883 and gives 0, while raw 17000 travels
  // 5188 and gives full deflection.
  if (travel < deadZone)
    amount = 0.0;
  else if (travel >= saturation)
    amount = 1.0;
  else
    amount = (travel - deadZone) / (saturation - deadZone);
  // Computed as doubles, because the sum or difference of two 32-bit limits can overflow an
  // int32_t.
  const double centre = (static_cast<double>(lo) + hi) / 2.0;
  const double half = (static_cast<double>(hi) - lo) / 2.0;
  const double value = centre + (unit < 0 ? -amount : amount) * half;
  // Rounds halves away from zero, so the centre of 0..65535, which is 32767.5, reads as 32768.
  // With range -1000..1000, dead zone 2000 and saturation 8000, raw 16384 travels about 5000, half
  // way between the two, and gives 500.
  return static_cast<int32_t>(std::lround(value));
}

// Tells a caller whose device was taken away from one that never acquired it or gave it up.
DiResult NotAcquiredCode(const DeviceRecord& d) {
  return d.lost ? DIERR_INPUTLOST : DIERR_NOTACQUIRED;
}

// Fills all eight slots whatever the pad has, with no dead zone and full travel.
void ResetAxes(DeviceRecord& d) {
  for (int i = 0; i < AxisSlots; ++i) {
    d.deadZone[i] = 0;
    d.saturation[i] = 10000;
    d.rangeMin[i] = 0;
    d.rangeMax[i] = 65535;
  }
}

// Callers must pass this check before they cast the header to the larger record: size is that of
// the whole record, dwHeaderSize that of the header alone. A property for the whole device must
// name object 0.
DiResult ValidHeader(const DIPROPHEADER* h, uint32_t size) {
  if (!h || h->dwSize != size || h->dwHeaderSize != sizeof(DIPROPHEADER)) return DIERR_INVALIDPARAM;
  if (h->dwHow != DIPH_DEVICE && h->dwHow != DIPH_BYOFFSET) return DIERR_INVALIDPARAM;
  if (h->dwHow == DIPH_DEVICE && h->dwObj != 0) return DIERR_INVALIDPARAM;
  return DI_OK;
}

// The axis slots a property header names: all present axes, or one by offset.
DiResult AxisSlotsOf(const DeviceRecord& d, const DIPROPHEADER* h, int* first, int* last) {
  const int count = AxisCount(d);
  // A pad without axes gives last = -1, so the caller's loop runs zero times and the call still
  // succeeds.
  if (h->dwHow == DIPH_DEVICE) {
    *first = 0;
    *last = count - 1;
    return DI_OK;
  }
  // Offsets are those of DIJOYSTATE, four bytes for each axis. Offset 4 names slot 1, offset 6
  // falls between two axes, and offset 8 names slot 2, which a pad with two axes does not have.
  if (h->dwObj % 4 != 0 || h->dwObj / 4 >= static_cast<uint32_t>(count))
    return DIERR_OBJECTNOTFOUND;
  *first = *last = static_cast<int>(h->dwObj / 4);
  return DI_OK;
}

}  // namespace

// Cannot equal a joystick's instance guid, as the second byte already differs ('y' against 'D').
const DiGuid GUID_SysKeyboard = {{'S', 'y', 's', 'K', 'e', 'y', 'b', 'o', 'a', 'r', 'd', 0}};

bool operator==(const DiGuid& a, const DiGuid& b) {
  return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

// Takes the lowest free slot, so a released handle value is given out again.
DiResult DxCreate(DxRoot* root) {
  if (!root) return DIERR_INVALIDPARAM;
  for (int i = 0; i < MaxRoots; ++i) {
    if (!rootUsed[i]) {
      rootUsed[i] = true;
      *root = i + 1;
      return DI_OK;
    }
  }
  return DIERR_GENERIC;
}

// Frees the root alone. DirectInput objects do not record their root, so they live on until
// DiRelease.
DiResult DxRelease(DxRoot root) {
  if (root < 1 || root > MaxRoots || !rootUsed[root - 1]) return DIERR_INVALIDHANDLE;
  rootUsed[root - 1] = false;
  return DI_OK;
}

DiResult DxDirectInputCreate(DxRoot root, DiObject* di) {
  if (!di || root < 1 || root > MaxRoots || !rootUsed[root - 1]) return DIERR_INVALIDPARAM;
  DiResult code;
  // The arguments are checked first, so a call with a bad root does not use up an injected
  // failure.
  if (Failing(DiCall::DirectInputCreate, &code)) return code;
  for (int i = 0; i < MaxObjects; ++i) {
    if (objectUsed[i]) continue;
    // The layer reads joysticks without any SDL window of its own.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // SDL's quit-signal handlers would turn SIGINT and SIGTERM into an event
    // that nobody reads; the program decides what the signals do.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL counts the starts of a subsystem: each DirectInput object holds one, which DiRelease
    // gives back. The slot is marked used only afterwards, so a failed start leaves it free.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return DIERR_GENERIC;
    // States are read directly; nobody takes SDL's events, so none are queued.
    SDL_JoystickEventState(SDL_IGNORE);
    objectUsed[i] = true;
    *di = i + 1;
    return DI_OK;
  }
  return DIERR_GENERIC;
}

DiResult DiRelease(DiObject di) {
  if (di < 1 || di > MaxObjects || !objectUsed[di - 1]) return DIERR_INVALIDHANDLE;
  // The pads are closed before the subsystem is let go, as their handles belong to it.
  for (DeviceRecord& d : devices) {
    if (!d.used || d.owner != di) continue;
    if (d.joystick) SDL_JoystickClose(d.joystick);
    // A blank record frees the slot. devicesInUse stays as it is, since it marks the highest slot
    // ever used.
    d = DeviceRecord{};
  }
  objectUsed[di - 1] = false;
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  return DI_OK;
}

DiResult DiEnumDevices(DiObject di, uint32_t devType, uint32_t flags,
                       std::vector<DiDeviceInstance>* list) {
  if (di < 1 || di > MaxObjects || !objectUsed[di - 1] || !list) return DIERR_INVALIDPARAM;
  (void)flags;  // every device listed is attached
  list->clear();
  // Type 0 lists both kinds, the keyboard first. An unknown type gives an empty list and still
  // succeeds.
  if (devType == DIDEVTYPE_KEYBOARD || devType == 0) {
    list->push_back(
        {GUID_SysKeyboard, GUID_SysKeyboard, DIDEVTYPE_KEYBOARD, "Keyboard", "Keyboard"});
  }
  if (devType == DIDEVTYPE_JOYSTICK || devType == 0) {
    UpdateJoysticks();  // lets SDL notice devices that came since it started
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
      DiDeviceInstance e{};
      e.guidInstance = JoystickInstanceGuid(SDL_JoystickGetDeviceInstanceID(i));
      const SDL_JoystickGUID product = SDL_JoystickGetDeviceGUID(i);
      std::memcpy(e.guidProduct.bytes, product.data, sizeof e.guidProduct.bytes);
      e.devType = DIDEVTYPE_JOYSTICK;
      const char* name = SDL_JoystickNameForIndex(i);
      // SDL may have no name for a pad, and a std::string must not be built from null.
      e.instanceName = name ? name : "Joystick";
      e.productName = e.instanceName;
      list->push_back(e);
    }
  }
  return DI_OK;
}

DiResult DiCreateDevice(DiObject di, const DiGuid& guid, DiDevice* device) {
  if (di < 1 || di > MaxObjects || !objectUsed[di - 1] || !device) return DIERR_INVALIDPARAM;
  DiResult code;
  if (Failing(DiCall::CreateDevice, &code)) return code;
  int slot = -1;
  for (int i = 0; i < MaxDevices && slot < 0; ++i)
    if (!devices[i].used) slot = i;
  if (slot < 0) return DIERR_GENERIC;
  // Filled as a local record and copied into the table only when complete, so a failed open leaves
  // the slot free.
  DeviceRecord d{};
  d.owner = di;
  if (guid == GUID_SysKeyboard) {
    d.keyboard = true;
  } else {
    // Pads are found again by instance id, because SDL's device indices shift as pads come and go.
    // The same pad can be opened for several devices: SDL counts the opens, and each record closes
    // its own.
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n && !d.joystick; ++i) {
      if (JoystickInstanceGuid(SDL_JoystickGetDeviceInstanceID(i)) == guid)
        d.joystick = SDL_JoystickOpen(i);
    }
    if (!d.joystick) return DIERR_DEVICENOTREG;
  }
  ResetAxes(d);
  d.used = true;
  devices[slot] = d;
  if (slot >= devicesInUse) devicesInUse = slot + 1;
  *device = slot + 1;
  return DI_OK;
}

DiResult DiSetDataFormat(DiDevice device, DiDataFormat format) {
  DeviceRecord* d = FindDevice(device);
  if (!d) return DIERR_INVALIDHANDLE;
  DiResult code;
  if (Failing(DiCall::SetDataFormat, &code)) return code;
  if (d->acquired) return DIERR_ACQUIRED;
  // The format must suit the kind of device. Since 0 is refused as well, a format once set never
  // returns to the unset state.
  if (format != (d->keyboard ? c_dfDIKeyboard : c_dfDIJoystick)) return DIERR_INVALIDPARAM;
  d->format = format;
  return DI_OK;
}

DiResult DiSetCooperativeLevel(DiDevice device, DiWindow window, uint32_t flags) {
  DeviceRecord* d = FindDevice(device);
  if (!d) return DIERR_INVALIDHANDLE;
  DiResult code;
  if (Failing(DiCall::SetCooperativeLevel, &code)) return code;
  if (d->acquired) return DIERR_ACQUIRED;
  const bool exclusive = flags & DISCL_EXCLUSIVE, shared = flags & DISCL_NONEXCLUSIVE;
  const bool foreground = flags & DISCL_FOREGROUND, background = flags & DISCL_BACKGROUND;
  // Exactly one flag of each pair is needed: 5 (exclusive, foreground) passes, while 3 and 12 each
  // set both flags of one pair and none of the other.
  if (exclusive == shared || foreground == background) return DIERR_INVALIDPARAM;
  if (flags & ~(DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_BACKGROUND))
    return DIERR_INVALIDPARAM;
  // Window 0 is never active, so a foreground device tied to it could not be acquired. Only shared
  // background use works without a window.
  if (window == 0 && (foreground || exclusive)) return DIERR_INVALIDPARAM;
  d->window = window;
  d->cooperation = flags;
  return DI_OK;
}

DiResult DiGetCapabilities(DiDevice device, DIDEVCAPS* caps) {
  DeviceRecord* d = FindDevice(device);
  if (!d) return DIERR_INVALIDHANDLE;
  if (!caps || caps->dwSize != sizeof(DIDEVCAPS)) return DIERR_INVALIDPARAM;
  DiResult code;
  if (Failing(DiCall::GetCapabilities, &code)) return code;
  *caps = DIDEVCAPS{};
  // The record was just cleared, so the size that the caller had filled in is written back.
  caps->dwSize = sizeof(DIDEVCAPS);
  caps->dwFlags = DIDC_ATTACHED;
  if (d->keyboard) {
    caps->dwDevType = DIDEVTYPE_KEYBOARD;
    caps->dwButtons = 128;
  } else {
    caps->dwDevType = DIDEVTYPE_JOYSTICK;
    caps->dwAxes = static_cast<uint32_t>(SDL_JoystickNumAxes(d->joystick));
    caps->dwButtons = static_cast<uint32_t>(SDL_JoystickNumButtons(d->joystick));
    caps->dwPOVs = static_cast<uint32_t>(SDL_JoystickNumHats(d->joystick));
    caps->dwFirmwareRevision = SDL_JoystickGetProductVersion(d->joystick);
  }
  return DI_OK;
}

DiResult DiSetProperty(DiDevice device, DiProperty property, const DIPROPHEADER* header) {
  DeviceRecord* d = FindDevice(device);
  if (!d) return DIERR_INVALIDHANDLE;
  DiResult code;
  if (Failing(DiCall::SetProperty, &code)) return code;
  if (d->keyboard) return DIERR_UNSUPPORTED;
  // Starts as an empty span; AxisSlotsOf sets the real one.
  int first = 0, last = -1;
  switch (property) {
    case DIPROP_DEADZONE:
    case DIPROP_SATURATION: {
      if ((code = ValidHeader(header, sizeof(DIPROPDWORD))) != DI_OK) return code;
      // The header is the first member of the record, so its address is also that of the record,
      // whose size has been checked above.
      const uint32_t value = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
      if (value > 10000) return DIERR_INVALIDPARAM;
      // Nothing is stored until both the value and the axis are accepted, so a refused call leaves
      // the old settings in place.
      if ((code = AxisSlotsOf(*d, header, &first, &last)) != DI_OK) return code;
      for (int i = first; i <= last; ++i)
        (property == DIPROP_DEADZONE ? d->deadZone : d->saturation)[i] =
            static_cast<int32_t>(value);
      return DI_OK;
    }
    case DIPROP_RANGE: {
      if ((code = ValidHeader(header, sizeof(DIPROPRANGE))) != DI_OK) return code;
      const DIPROPRANGE* r = reinterpret_cast<const DIPROPRANGE*>(header);
      if (r->lMin >= r->lMax) return DIERR_INVALIDPARAM;
      if ((code = AxisSlotsOf(*d, header, &first, &last)) != DI_OK) return code;
      for (int i = first; i <= last; ++i) {
        d->rangeMin[i] = r->lMin;
        d->rangeMax[i] = r->lMax;
      }
      return DI_OK;
    }
  }
  return DIERR_UNSUPPORTED;
}

DiResult DiAcquire(DiDevice device) {
  DeviceRecord* d = FindDevice(device);
  if (!d) return DIERR_INVALIDHANDLE;
  DiResult code;
  if (Failing(DiCall::Acquire, &code)) return code;
  if (d->format == 0) return DIERR_INVALIDPARAM;
  // Comes before the foreground and attachment checks, so a repeated acquire reports no effect
  // without testing them again.
  if (d->acquired) return DI_NOEFFECT;
  // A device with no cooperative level set has no foreground flag and passes here.
  if ((d->cooperation & DISCL_FOREGROUND) && !WindowActive(d->window)) return DIERR_OTHERAPPHASPRIO;
  if (d->joystick && !SDL_JoystickGetAttached(d->joystick)) return DIERR_INPUTLOST;
  d->acquired = true;
  d->lost = false;
  d->unread = false;  // data from before the acquire is not the device's
  return DI_OK;
}

DiResult DiUnacquire(DiDevice device) {
  DeviceRecord* d = FindDevice(device);
  if (!d) return DIERR_INVALIDHANDLE;
  // Cleared even when the device is no longer acquired, so that later polls report not acquired
  // instead of input lost.
  d->lost = false;
  if (!d->acquired) return DI_NOEFFECT;
  d->acquired = false;
  return DI_OK;
}

DiResult DiPoll(DiDevice device) {
  DeviceRecord* d = FindDevice(device);
  if (!d) return DIERR_INVALIDHANDLE;
  if (!d->acquired) return NotAcquiredCode(*d);
  if (d->keyboard) return DI_NOEFFECT;  // the keyboard needs no polling
  // One SDL update brings every pad up to date. A poll fetches new data only
  // when this pad has read what the last update brought, so a round that
  // polls and reads each pad updates SDL once, however many pads it has.
  if (!d->unread) UpdateJoysticks();
  // Tested after the update, since it is the update that lets SDL notice an unplugged pad. The
  // loss sticks until the device is acquired or unacquired.
  if (!SDL_JoystickGetAttached(d->joystick)) {
    d->acquired = false;
    d->lost = true;
    return DIERR_INPUTLOST;
  }
  return DI_OK;
}

DiResult DiGetDeviceState(DiDevice device, uint32_t size, void* data) {
  DeviceRecord* d = FindDevice(device);
  if (!d) return DIERR_INVALIDHANDLE;
  if (!data || d->format == 0) return DIERR_INVALIDPARAM;
  // The size must match exactly, as the copy below writes that many bytes into the caller's
  // buffer.
  if (size != (d->keyboard ? DiKeyboardStateSize : sizeof(DIJOYSTATE))) return DIERR_INVALIDPARAM;
  if (!d->acquired) return NotAcquiredCode(*d);
  if (d->keyboard) {
    std::memcpy(data, keyState, DiKeyboardStateSize);
    return DI_OK;
  }
  DIJOYSTATE s{};
  int32_t* axes[AxisSlots] = {&s.lX,  &s.lY,  &s.lZ,           &s.lRx,
                              &s.lRy, &s.lRz, &s.rglSlider[0], &s.rglSlider[1]};
  // SDL's axis i goes to the i-th field in the order of the offsets. Axes that the pad lacks stay
  // 0, whatever their range.
  const int axisCount = AxisCount(*d);
  for (int i = 0; i < axisCount; ++i)
    *axes[i] = ScaleAxis(SDL_JoystickGetAxis(d->joystick, i), d->deadZone[i], d->saturation[i],
                         d->rangeMin[i], d->rangeMax[i]);
  for (int i = 0; i < 4; ++i) {
    s.rgdwPOV[i] = 0xFFFFFFFFu;  // centred, or no such hat
    if (i >= SDL_JoystickNumHats(d->joystick)) continue;
    // Directions are hundredths of a degree clockwise from up, so right, at 90 degrees, is 9000. A
    // centred hat matches no row and keeps 0xFFFFFFFF.
    static const struct {
      uint8_t hat;
      uint32_t degrees;
    } directions[] = {{SDL_HAT_UP, 0},       {SDL_HAT_RIGHTUP, 4500},
                      {SDL_HAT_RIGHT, 9000}, {SDL_HAT_RIGHTDOWN, 13500},
                      {SDL_HAT_DOWN, 18000}, {SDL_HAT_LEFTDOWN, 22500},
                      {SDL_HAT_LEFT, 27000}, {SDL_HAT_LEFTUP, 31500}};
    const uint8_t hat = SDL_JoystickGetHat(d->joystick, i);
    for (const auto& dir : directions)
      if (dir.hat == hat) s.rgdwPOV[i] = dir.degrees;
  }
  const int buttons = SDL_JoystickNumButtons(d->joystick);
  for (int i = 0; i < buttons && i < 32; ++i)
    s.rgbButtons[i] = SDL_JoystickGetButton(d->joystick, i) ? 0x80 : 0;
  std::memcpy(data, &s, sizeof s);
  // Lets the next poll of this pad fetch new data.
  d->unread = false;
  return DI_OK;
}

void DiSetWindowActive(DiWindow window, bool active) {
  if (window == 0) return;
  // Only active windows are kept: a window not listed is inactive.
  WindowRecord* record = nullptr;
  // Looks for an existing entry first, so that activating a window twice does not take a second
  // one.
  for (WindowRecord& w : windows)
    if (w.window == window) record = &w;
  if (active) {
    for (WindowRecord& w : windows)
      if (!record && w.window == 0) record = &w;
    // When no entry is free the window is not recorded and stays inactive.
    if (record) *record = {window, true};
    return;
  }
  if (record) *record = {};
  // The foreground devices of this window are taken away, and the keyboard
  // that the window fed reads every key as up.
  for (DeviceRecord& d : devices) {
    // Background devices keep their acquisition, as do the devices of other windows.
    if (!d.used || d.window != window || !(d.cooperation & DISCL_FOREGROUND)) continue;
    if (d.acquired) {
      d.acquired = false;
      d.lost = true;
    }
  }
  // A key still held is not restored when the window returns; it reads as up until DiSetKey
  // reports it again.
  std::memset(keyState, 0, sizeof keyState);
}

void DiSetKey(DiWindow window, int scanCode, bool down) {
  (void)window;
  // Code 0 stands for a key without a scan code and is dropped, so entry 0 stays clear; the upper
  // limit keeps the index inside the table.
  if (scanCode < 1 || scanCode > 255) return;
  keyState[scanCode] = down ? 0x80 : 0;
}

// Counts updates made by DiEnumDevices as well as by DiPoll, and is never reset, so callers
// compare two readings.
uint64_t DiJoystickUpdateCount() {
  return joystickUpdates;
}

// Replaces whatever was armed for the same kind of call; other kinds keep theirs.
void DiFailCallForTesting(DiCall call, int skip, DiResult code) {
  failures[static_cast<int>(call)] = {true, skip, code};
}

void DiClearFailuresForTesting() {
  for (InjectedFailure& f : failures) f = {};
}
