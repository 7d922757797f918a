/*
 * Tests the device layer against SDL's virtual joysticks, so no real pad is needed. The fixture
 * starts SDL, a root and a DirectInput object with an active window, and takes them down after
 * each test, because the layer keeps its state in tables shared by the whole process. A test
 * attaches pads, makes devices of them, changes the virtual controls through SDL and reads the
 * result back through the layer. Such a change shows only after an SDL update, which a poll makes
 * once the pad's earlier data has been read.
 */
#include "dinput/dinput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The layer only compares window values, so any number but 0 serves.
constexpr DiWindow TheWindow = 0x1234;

// Owns the pads of one test and the handles that every fixture test needs.
class DinputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    ASSERT_EQ(DxCreate(&root), DI_OK);
    ASSERT_EQ(DxDirectInputCreate(root, &di), DI_OK);
    // Without an active window the foreground devices that PadDevice makes by default could not be
    // acquired.
    DiSetWindowActive(TheWindow, true);
  }
  void TearDown() override {
    // The layer closes its pads here while SDL is still running; SDL_Quit must come after it.
    DiRelease(di);
    DxRelease(root);
    // Detaching a pad moves the indices above it down, so the list runs from the last attached to
    // the first.
    for (int index : virtualPads) SDL_JoystickDetachVirtual(index);
    SDL_Quit();
    // Armed failures are not tied to a DirectInput object, so one left over would strike in the
    // next test.
    DiClearFailuresForTesting();
  }

  // A virtual pad; returns its SDL device index.
  int AttachPad(int axes, int buttons, int hats = 0) {
    const int index =
        SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
    EXPECT_GE(index, 0) << SDL_GetError();
    virtualPads.insert(virtualPads.begin(), index);  // detach the last first
    // The fixture's own handle, apart from the layer's, since SDL sets virtual controls through an
    // open joystick.
    opened.push_back(SDL_JoystickOpen(index));
    return index;
  }

  // The pad listed at position i, made into a device with the joystick format.
  DiDevice PadDevice(size_t i, uint32_t level = DISCL_EXCLUSIVE | DISCL_FOREGROUND) {
    // Enumerates anew on each call, which also updates SDL and marks the pads already open as
    // unread.
    std::vector<DiDeviceInstance> list;
    EXPECT_EQ(DiEnumDevices(di, DIDEVTYPE_JOYSTICK, DIEDFL_ATTACHEDONLY, &list), DI_OK);
    EXPECT_LT(i, list.size());
    DiDevice dev = 0;
    // The at() call throws when the pad is missing, so a failed size check above does not lead to
    // a read past the list.
    EXPECT_EQ(DiCreateDevice(di, list.at(i).guidInstance, &dev), DI_OK);
    EXPECT_EQ(DiSetDataFormat(dev, c_dfDIJoystick), DI_OK);
    EXPECT_EQ(DiSetCooperativeLevel(dev, TheWindow, level), DI_OK);
    return dev;
  }

  // Fills both size fields as the layer demands, so a test that wants a bad header changes one
  // afterwards.
  static DIPROPDWORD Dword(uint32_t obj, uint32_t how, uint32_t value) {
    return {{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), obj, how}, value};
  }

  // Changes only the virtual device; the layer sees the value after the next SDL update.
  void SetAxis(size_t pad, int axis, int16_t value) {
    SDL_JoystickSetVirtualAxis(opened.at(pad), axis, value);
  }

  // The device must be acquired. With a single pad, its acquire or its last read has cleared the
  // unread mark, so this poll brings in what the test has just set.
  static DIJOYSTATE Read(DiDevice dev) {
    DIJOYSTATE s{};
    EXPECT_EQ(DiPoll(dev), DI_OK);
    EXPECT_EQ(DiGetDeviceState(dev, sizeof s, &s), DI_OK);
    return s;
  }

  DxRoot root = 0;
  DiObject di = 0;
  // SDL device indices, the last attached first.
  std::vector<int> virtualPads;
  // In order of attachment, so opened[0] is the first pad, unlike virtualPads.
  std::vector<SDL_Joystick*> opened;
};

TEST_F(DinputTest, ListsJoysticksInSdlOrderWithTheirCapabilities) {
  AttachPad(2, 4);
  AttachPad(6, 30, 1);
  std::vector<DiDeviceInstance> list;
  ASSERT_EQ(DiEnumDevices(di, DIDEVTYPE_JOYSTICK, DIEDFL_ATTACHEDONLY, &list), DI_OK);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_FALSE(list[0].guidInstance == list[1].guidInstance);
  EXPECT_EQ(list[0].instanceName, SDL_JoystickNameForIndex(0));

  // Axes, buttons and hats of the two pads, in the order they were attached.
  const uint32_t expected[2][3] = {{2, 4, 0}, {6, 30, 1}};
  for (size_t i = 0; i < 2; ++i) {
    DiDevice dev = PadDevice(i);
    // dwSize is 0 at first, so the first query is refused and must be repeated with the size
    // filled in.
    DIDEVCAPS caps{};
    EXPECT_EQ(DiGetCapabilities(dev, &caps), DIERR_INVALIDPARAM) << "size must be set";
    caps.dwSize = sizeof caps;
    ASSERT_EQ(DiGetCapabilities(dev, &caps), DI_OK);
    EXPECT_EQ(caps.dwDevType, DIDEVTYPE_JOYSTICK);
    EXPECT_EQ(caps.dwAxes, expected[i][0]);
    EXPECT_EQ(caps.dwButtons, expected[i][1]);
    EXPECT_EQ(caps.dwPOVs, expected[i][2]);
  }
  DiDevice none = 0;
  EXPECT_EQ(DiCreateDevice(di, DiGuid{}, &none), DIERR_DEVICENOTREG);
}

TEST_F(DinputTest, ForegroundDevicesFollowTheWindow) {
  AttachPad(2, 2);
  DiDevice pad = PadDevice(0);
  // A second device on the same pad: the two keep their own level and acquisition, so one can lose
  // its input while the other goes on.
  DiDevice background = PadDevice(0, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
  DIJOYSTATE s{};
  // A device that was never acquired reports not acquired; input lost is kept for one that was
  // taken away.
  EXPECT_EQ(DiPoll(pad), DIERR_NOTACQUIRED);
  EXPECT_EQ(DiGetDeviceState(pad, sizeof s, &s), DIERR_NOTACQUIRED);

  DiSetWindowActive(TheWindow, false);
  EXPECT_EQ(DiAcquire(pad), DIERR_OTHERAPPHASPRIO);
  // Background use does not depend on the window, so this succeeds while the foreground device is
  // refused.
  EXPECT_EQ(DiAcquire(background), DI_OK);

  DiSetWindowActive(TheWindow, true);
  EXPECT_EQ(DiAcquire(pad), DI_OK);
  EXPECT_EQ(DiAcquire(pad), DI_NOEFFECT);
  EXPECT_EQ(DiPoll(pad), DI_OK);
  // The data format is fixed while the device is acquired.
  EXPECT_EQ(DiSetDataFormat(pad, c_dfDIJoystick), DIERR_ACQUIRED);

  DiSetWindowActive(TheWindow, false);
  // The device was acquired when the window went inactive, so now the code is input lost, both for
  // the poll and for the read.
  EXPECT_EQ(DiPoll(pad), DIERR_INPUTLOST);
  EXPECT_EQ(DiGetDeviceState(pad, sizeof s, &s), DIERR_INPUTLOST);
  EXPECT_EQ(DiPoll(background), DI_OK);
  // Losing the input does not let the device be taken back before the window is active again.
  EXPECT_EQ(DiAcquire(pad), DIERR_OTHERAPPHASPRIO);

  DiSetWindowActive(TheWindow, true);
  EXPECT_EQ(DiAcquire(pad), DI_OK);
  EXPECT_EQ(DiUnacquire(pad), DI_OK);
  // The second call has nothing to give up, and the poll after it reports plain not acquired.
  EXPECT_EQ(DiUnacquire(pad), DI_NOEFFECT);
  EXPECT_EQ(DiPoll(pad), DIERR_NOTACQUIRED);
}

TEST_F(DinputTest, WindowsComeAndGoWithoutLimit) {
  // A window that is closed leaves the foreground for good; many windows in
  // turn must each still be able to take the devices.
  DiDevice kb = 0;
  ASSERT_EQ(DiCreateDevice(di, GUID_SysKeyboard, &kb), DI_OK);
  ASSERT_EQ(DiSetDataFormat(kb, c_dfDIKeyboard), DI_OK);
  // Forty windows are far more than the layer's eight window entries, so this passes only if a
  // window that turns inactive gives its entry back.
  for (DiWindow w = 0x100; w < 0x100 + 40; ++w) {
    // Allowed in each round because the device was left unacquired by the round before.
    ASSERT_EQ(DiSetCooperativeLevel(kb, w, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    EXPECT_EQ(DiAcquire(kb), DIERR_OTHERAPPHASPRIO) << w;
    DiSetWindowActive(w, true);
    EXPECT_EQ(DiAcquire(kb), DI_OK) << w;
    DiSetWindowActive(w, false);
    EXPECT_EQ(DiPoll(kb), DIERR_INPUTLOST) << w;
    // The window's exit already ended the acquisition, so there is no effect to report, but the
    // call still clears the lost mark for the next round.
    EXPECT_EQ(DiUnacquire(kb), DI_NOEFFECT);
  }
}

TEST_F(DinputTest, CooperativeLevelsAreChecked) {
  AttachPad(2, 2);
  DiDevice pad = PadDevice(0);
  // In turn: no flags, both access flags, both ground flags, an unknown bit beside a valid pair,
  // and both access flags with foreground.
  for (uint32_t level : {0u, 3u, 12u, 5u | 16u, 1u | 2u | 4u})
    EXPECT_EQ(DiSetCooperativeLevel(pad, TheWindow, level), DIERR_INVALIDPARAM) << level;
  // A foreground level needs a window to follow.
  EXPECT_EQ(DiSetCooperativeLevel(pad, 0, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
            DIERR_INVALIDPARAM);
  // No device behind the handle: not the invalid-parameter code.
  EXPECT_EQ(DiPoll(0), DIERR_INVALIDHANDLE);
  // Lies beyond the 256 device slots, so it is refused by its range and not by a free slot.
  EXPECT_EQ(DiAcquire(999), DIERR_INVALIDHANDLE);
}

TEST_F(DinputTest, AxesPassThroughDeadZoneSaturationAndRange) {
  AttachPad(4, 2);
  DiDevice pad = PadDevice(0);
  ASSERT_EQ(DiAcquire(pad), DI_OK);
  EXPECT_EQ(Read(pad).lX, 32768) << "default range 0..65535, centred";

  // Object 0 with DIPH_DEVICE sets the range of all four axes at once.
  DIPROPRANGE range{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, -1000, 1000};
  ASSERT_EQ(DiSetProperty(pad, DIPROP_RANGE, &range.diph), DI_OK);

  // Raw 400 travels about 122 of 10000 and so passes saturation 100, giving 1000. Raw 29000
  // travels about 8850, beyond 8000. The rows with dead zone 5000 and saturation 100 make the axis
  // a switch that goes straight from 0 to full.
  struct Case {
    uint32_t deadZone, saturation;
    int16_t raw;
    int32_t expected;
  } cases[] = {
      {0, 10000, 0, 0},          {0, 10000, 32767, 1000},    {0, 10000, -32768, -1000},
      {0, 10000, 16384, 500},    {5000, 100, 16000, 0},      {5000, 100, -16000, 0},
      {5000, 100, 17000, 1000},  {5000, 100, -17000, -1000}, {2000, 8000, 16384, 500},
      {2000, 8000, 29000, 1000}, {0, 100, 400, 1000},        {9000, 9500, 32767, 1000},
  };
  for (const Case& c : cases) {
    // Sets X and Y separately by offset, while the pad is acquired: properties may change then,
    // unlike the data format.
    for (uint32_t obj : {DIJOFS_X, DIJOFS_Y}) {
      DIPROPDWORD dz = Dword(obj, DIPH_BYOFFSET, c.deadZone);
      DIPROPDWORD sat = Dword(obj, DIPH_BYOFFSET, c.saturation);
      ASSERT_EQ(DiSetProperty(pad, DIPROP_DEADZONE, &dz.diph), DI_OK);
      ASSERT_EQ(DiSetProperty(pad, DIPROP_SATURATION, &sat.diph), DI_OK);
    }
    SetAxis(0, 0, c.raw);
    // Y gets the mirrored value. The mirror of -32768 does not fit in 16 bits, so 32767 stands in,
    // which is full deflection as well.
    SetAxis(0, 1, static_cast<int16_t>(c.raw == -32768 ? 32767 : -c.raw));
    const DIJOYSTATE s = Read(pad);
    EXPECT_EQ(s.lX, c.expected) << c.deadZone << " " << c.saturation << " " << c.raw;
    // Y must mirror X, which shows that both directions scale alike; the one exception expects
    // 1000 for the replaced value.
    EXPECT_EQ(s.lY, c.raw == -32768 ? 1000 : -c.expected) << c.deadZone << " " << c.raw;
  }
}

TEST_F(DinputTest, PropertiesAreChecked) {
  AttachPad(2, 2);
  DiDevice pad = PadDevice(0);
  // Offset 8 is slot 2, the first one past a pad with two axes.
  DIPROPDWORD z = Dword(DIJOFS_Z, DIPH_BYOFFSET, 5000);
  EXPECT_EQ(DiSetProperty(pad, DIPROP_DEADZONE, &z.diph), DIERR_OBJECTNOTFOUND);
  DIPROPDWORD rz = Dword(DIJOFS_RZ, DIPH_BYOFFSET, 5000);
  EXPECT_EQ(DiSetProperty(pad, DIPROP_DEADZONE, &rz.diph), DIERR_OBJECTNOTFOUND);
  // One above the largest value allowed, which is the full travel of 10000.
  DIPROPDWORD tooBig = Dword(DIJOFS_X, DIPH_BYOFFSET, 10001);
  EXPECT_EQ(DiSetProperty(pad, DIPROP_DEADZONE, &tooBig.diph), DIERR_INVALIDPARAM);
  DIPROPDWORD badSize = Dword(DIJOFS_X, DIPH_BYOFFSET, 100);
  // 16 is the size of the header alone, where the whole record of 20 bytes is expected.
  badSize.diph.dwSize = 16;
  EXPECT_EQ(DiSetProperty(pad, DIPROP_SATURATION, &badSize.diph), DIERR_INVALIDPARAM);
  // Equal ends leave no range to scale into, so they are refused like reversed ones.
  DIPROPRANGE inverted{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 5, 5};
  EXPECT_EQ(DiSetProperty(pad, DIPROP_RANGE, &inverted.diph), DIERR_INVALIDPARAM);
  EXPECT_EQ(DiSetProperty(pad, DIPROP_RANGE, nullptr), DIERR_INVALIDPARAM);
}

TEST_F(DinputTest, ButtonsAndHatsAreRead) {
  AttachPad(2, 30, 1);
  DiDevice pad = PadDevice(0);
  ASSERT_EQ(DiAcquire(pad), DI_OK);
  // The last button of the pad is among them, so its highest index is tested too.
  for (int b : {0, 26, 29}) SDL_JoystickSetVirtualButton(opened[0], b, SDL_PRESSED);
  SDL_JoystickSetVirtualHat(opened[0], 0, SDL_HAT_LEFT);
  const DIJOYSTATE s = Read(pad);
  // Also covers 30 and 31, which the pad lacks and which must read as up.
  for (int b = 0; b < 32; ++b)
    EXPECT_EQ(s.rgbButtons[b], (b == 0 || b == 26 || b == 29) ? 0x80 : 0) << b;
  // Left is 270 degrees clockwise from up, in hundredths; the next entry has no hat behind it and
  // reads as centred.
  EXPECT_EQ(s.rgdwPOV[0], 27000u);
  EXPECT_EQ(s.rgdwPOV[1], 0xFFFFFFFFu);
}

TEST_F(DinputTest, PollingAndReadingEveryPadUpdatesSdlOncePerRound) {
  constexpr int Pads = 16;
  std::vector<DiDevice> pads;
  for (int i = 0; i < Pads; ++i) AttachPad(2, 4);
  for (int i = 0; i < Pads; ++i) {
    pads.push_back(PadDevice(i));
    ASSERT_EQ(DiAcquire(pads.back()), DI_OK);
  }
  // A round as the tool makes it: each pad is tested with a poll, then
  // polled again and read.
  auto round = [&](int pressedPad) {
    bool pressedSeen = false;
    for (int i = 0; i < Pads; ++i) {
      EXPECT_EQ(DiPoll(pads[i]), DI_OK);
      // The first poll left the pad marked unread, so this one makes no further SDL update.
      EXPECT_EQ(DiPoll(pads[i]), DI_OK);
      DIJOYSTATE s{};
      EXPECT_EQ(DiGetDeviceState(pads[i], sizeof s, &s), DI_OK);
      // A press on any pad but the expected one leaves the result false, unless the expected pad
      // comes later and is pressed too.
      if (s.rgbButtons[1] != 0) pressedSeen = (i == pressedPad);
    }
    return pressedSeen;
  };
  round(-1);
  // The counter already holds the updates made by the enumerations in PadDevice, so only the
  // difference counts.
  const uint64_t before = DiJoystickUpdateCount();
  // Ten rounds make 320 polls for 16 pads but may add only ten updates.
  for (int r = 0; r < 10; ++r) round(-1);
  EXPECT_EQ(DiJoystickUpdateCount() - before, 10u);
  // Each round still reads what changed since the one before.
  SDL_JoystickSetVirtualButton(opened[Pads - 1], 1, SDL_PRESSED);
  // The pads were attached and listed in the same order, so the last handle belongs to the last
  // device.
  EXPECT_TRUE(round(Pads - 1));
  SDL_JoystickSetVirtualButton(opened[Pads - 1], 1, SDL_RELEASED);
  EXPECT_FALSE(round(Pads - 1));
}

TEST_F(DinputTest, KeyboardReadsTheWindowsKeys) {
  DiDevice kb = 0;
  ASSERT_EQ(DiCreateDevice(di, GUID_SysKeyboard, &kb), DI_OK);
  EXPECT_EQ(DiAcquire(kb), DIERR_INVALIDPARAM) << "no data format yet";
  ASSERT_EQ(DiSetDataFormat(kb, c_dfDIKeyboard), DI_OK);
  ASSERT_EQ(DiSetCooperativeLevel(kb, TheWindow, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
  EXPECT_EQ(DiPoll(kb), DIERR_NOTACQUIRED);
  // The layer records keys whether or not a device is acquired.
  DiSetKey(TheWindow, 44, true);  // held before the acquire: still seen
  ASSERT_EQ(DiAcquire(kb), DI_OK);
  // The keyboard has nothing to fetch, so a poll succeeds without effect.
  EXPECT_EQ(DiPoll(kb), DI_NOEFFECT);
  DiSetKey(TheWindow, 200, true);
  // Codes 0 and 256 lie outside 1..255 and must be dropped; the loop below checks that entry 0
  // stays clear.
  DiSetKey(TheWindow, 0, true);
  DiSetKey(TheWindow, 256, true);

  uint8_t state[256];
  // One byte short: the size must match exactly, or nothing is copied.
  EXPECT_EQ(DiGetDeviceState(kb, 255, state), DIERR_INVALIDPARAM);
  ASSERT_EQ(DiGetDeviceState(kb, sizeof state, state), DI_OK);
  for (int k = 0; k < 256; ++k) EXPECT_EQ(state[k], (k == 44 || k == 200) ? 0x80 : 0) << k;
  DiSetKey(TheWindow, 44, false);
  // Needs no poll before it, as the read copies the key table directly.
  ASSERT_EQ(DiGetDeviceState(kb, sizeof state, state), DI_OK);
  EXPECT_EQ(state[44], 0);

  // Key 200 is still down here and is never released through DiSetKey, so only the loss of the
  // foreground can clear it.
  DiSetWindowActive(TheWindow, false);
  EXPECT_EQ(DiPoll(kb), DIERR_INPUTLOST);
  DiSetWindowActive(TheWindow, true);
  ASSERT_EQ(DiAcquire(kb), DI_OK);
  ASSERT_EQ(DiGetDeviceState(kb, sizeof state, state), DI_OK);
  EXPECT_EQ(state[200], 0) << "leaving the foreground lifts every key";
}

TEST_F(DinputTest, InjectedFailuresComeAfterTheSkippedCalls) {
  // One call is let through, the next fails, and the one after it succeeds because the failure
  // disarms itself.
  DiFailCallForTesting(DiCall::CreateDevice, 1, DIERR_GENERIC);
  DiDevice a = 0, b = 0, c = 0;
  EXPECT_EQ(DiCreateDevice(di, GUID_SysKeyboard, &a), DI_OK);
  EXPECT_EQ(DiCreateDevice(di, GUID_SysKeyboard, &b), DIERR_GENERIC);
  EXPECT_EQ(DiCreateDevice(di, GUID_SysKeyboard, &c), DI_OK);
}

// Needs no fixture, as the mapping uses neither SDL nor a device.
TEST(ScanCodes, XKeycodesMapToDirectInputCodes) {
  // The X code less 8 is the evdev code. X code 52 gives 44, which is also its scan code, while
  // 104 gives 96 but scan code 156. Of the rows without a code, 0 and 300 fall outside the
  // accepted 8..263, and the others are looked up and have none.
  const struct {
    uint32_t x;
    int dik;
  } cases[] = {
      {9, 1},
      {10, 2},
      {19, 11},
      {24, 16},
      {36, 28},
      {37, 29},
      {38, 30},
      {52, 44},
      {55, 47},
      {65, 57},
      {78, 70},
      {91, 83},
      {95, 87},
      {96, 88},
      {104, 156},
      {105, 157},
      {106, 181},
      {108, 184},
      {110, 199},
      {111, 200},
      {112, 201},
      {113, 203},
      {114, 205},
      {115, 207},
      {116, 208},
      {117, 209},
      {118, 210},
      {119, 211},
      {127, 197},
      {133, 219},
      {134, 220},
      {191, 100},
      {193, 102},
      {93, 148},
      // No DirectInput code: nothing below 8, unused and unknown codes.
      {0, 0},
      {8, 0},
      {92, 0},
      {120, 0},
      {300, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DiScanCodeFromXKeycode(c.x), c.dik) << c.x;
}

}  // namespace
