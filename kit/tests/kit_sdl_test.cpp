// The real SDL backend on SDL's dummy video driver: start and failure, events
// from SDL's queue, key mapping, and pads from SDL's virtual joysticks.
#include <SDL2/SDL.h>

#include <chrono>
#include <cstring>

#include "common/binding.h"
#include "kit/internal.h"
#include "kit/tests/kit_fixture.h"

namespace {

// Runs the kit on its SDL backend and drives it from SDL's side, with pushed events, virtual
// joysticks and window resizes, then reads back key states, pad bits, entered text and window
// pixels. Nothing pushed is seen until ProcessMessage or InputLineModal takes it from the queue,
// so tests push first and pump afterwards. The choice of backend outlives a test, so it is made
// before StartKit and set back to headless after EndKit.
class SdlKit : public KitTestFolder {
 protected:
  void SetUp() override {
    KitTestFolder::SetUp();
    // The last argument keeps a driver already set in the environment, so the tests can also be
    // run on another one.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    UseHeadlessBackend(false);
    SetRunWhileInactive(1);  // the dummy window never has the focus
    ASSERT_EQ(StartKit(), 0) << SDL_GetError();
  }
  void TearDown() override {
    // The kit ends while the SDL backend is still chosen, so the backend that was started is the
    // one shut down.
    EndKit();
    SetRunWhileInactive(0);
    UseHeadlessBackend(true);
    KitTestFolder::TearDown();
  }
};

// Only the scancode is filled in and the keycode stays 0, so the kit has to go by scancode. SDL
// copies the event into its queue, and pushing it does not change SDL's own keyboard state.
void PushKey(SDL_Scancode scancode, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = scancode;
  SDL_PushEvent(&event);
}

void PushText(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  // The event is zeroed and the copy stops one byte short, so the text stays terminated; longer
  // text would be cut, possibly inside a character.
  std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
  SDL_PushEvent(&event);
}

}  // namespace

using SdlKitStart = KitTestFolder;

TEST_F(SdlKitStart, FailsWithMinusOneWithoutAWindowAndStartsLater) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  // Copied into a string because setenv may invalidate the pointer getenv returned. If the
  // variable was unset, it ends up as "dummy".
  const std::string keep = driver ? driver : "dummy";
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  UseHeadlessBackend(false);
  EXPECT_EQ(StartKit(), -1);
  EXPECT_EQ(ProcessMessage(), -1);
  EXPECT_NE(ReadFile(folder + "/AppLog.txt").find("SDL could not start"), std::string::npos);
  setenv("SDL_VIDEODRIVER", keep.c_str(), 1);
  // The failed start must leave nothing behind that keeps a second one from working in the same
  // process.
  EXPECT_EQ(StartKit(), 0);
  EXPECT_EQ(ProcessMessage(), 0);
  EXPECT_EQ(EndKit(), 0);
  // This fixture is the plain folder one, which does not choose a backend here, so the test goes
  // back to headless itself.
  UseHeadlessBackend(true);
}

TEST(SdlKeyMap, MapsScancodesToDirectInputCodes) {
  // Keys of the extended group carry 128 on top of their plain twin: Enter is 28 and keypad Enter
  // 156, left Ctrl 29 and right Ctrl 157.
  const struct {
    SDL_Scancode sdl;
    int code;
  } cases[] = {
      {SDL_SCANCODE_ESCAPE, 1},      {SDL_SCANCODE_1, 2},           {SDL_SCANCODE_0, 11},
      {SDL_SCANCODE_BACKSPACE, 14},  {SDL_SCANCODE_Q, 16},          {SDL_SCANCODE_RETURN, 28},
      {SDL_SCANCODE_LCTRL, 29},      {SDL_SCANCODE_A, 30},          {SDL_SCANCODE_Z, 44},
      {SDL_SCANCODE_X, 45},          {SDL_SCANCODE_C, 46},          {SDL_SCANCODE_V, 47},
      {SDL_SCANCODE_SPACE, 57},      {SDL_SCANCODE_F1, 59},         {SDL_SCANCODE_F10, 68},
      {SDL_SCANCODE_SCROLLLOCK, 70}, {SDL_SCANCODE_KP_7, 71},       {SDL_SCANCODE_KP_PERIOD, 83},
      {SDL_SCANCODE_F11, 87},        {SDL_SCANCODE_F15, 102},       {SDL_SCANCODE_KP_ENTER, 156},
      {SDL_SCANCODE_RCTRL, 157},     {SDL_SCANCODE_KP_DIVIDE, 181}, {SDL_SCANCODE_RALT, 184},
      {SDL_SCANCODE_HOME, 199},      {SDL_SCANCODE_UP, 200},        {SDL_SCANCODE_PAGEUP, 201},
      {SDL_SCANCODE_LEFT, 203},      {SDL_SCANCODE_RIGHT, 205},     {SDL_SCANCODE_END, 207},
      {SDL_SCANCODE_DOWN, 208},      {SDL_SCANCODE_PAGEDOWN, 209},  {SDL_SCANCODE_INSERT, 210},
      {SDL_SCANCODE_DELETE, 211},    {SDL_SCANCODE_LGUI, 219},      {SDL_SCANCODE_UNKNOWN, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DirectInputScanCode(c.sdl), c.code) << c.sdl;
  // One step outside each end of SDL's scancode range gives 0, the same as an unknown key.
  EXPECT_EQ(DirectInputScanCode(-1), 0);
  EXPECT_EQ(DirectInputScanCode(SDL_NUM_SCANCODES), 0);
}

TEST_F(SdlKit, KeysFromTheEventQueueSetTheStateByDirectInputCode) {
  PushKey(SDL_SCANCODE_ESCAPE, true);
  PushKey(SDL_SCANCODE_DOWN, true);
  ProcessMessage();
  EXPECT_EQ(IsKeyDown(1), 1);
  char states[256];
  GetKeyStates(states);
  EXPECT_EQ(states[208], 1);
  // This key was already read as down, so its release shows at the next read, unlike the unread
  // tap of Z below.
  PushKey(SDL_SCANCODE_DOWN, false);
  ProcessMessage();
  EXPECT_EQ(IsKeyDown(208), 0);
  EXPECT_EQ(IsKeyDown(1), 1);
  // A tap within one pump (as xdotool key sends it) is still seen once.
  PushKey(SDL_SCANCODE_Z, true);
  PushKey(SDL_SCANCODE_Z, false);
  ProcessMessage();
  EXPECT_EQ(IsKeyDown(44), 1);
  EXPECT_EQ(IsKeyDown(44), 0);
}

TEST_F(SdlKit, QuitMakesEveryPumpFailAndWaitsReturnAtOnce) {
  DrawRectangle(0, 0, 10, 10, 0xFF0000, 1);
  EXPECT_EQ(CopyFrame(), 0);
  EXPECT_EQ(FlipFrame(), 0);
  EXPECT_EQ(HeadlessBackBuffer()[0], 0xFF0000u);
  const int start = GetMilliseconds();
  // Time really passes on this backend, so only a lower bound is checked, not an exact time as on
  // the headless clock.
  EXPECT_EQ(WaitMilliseconds(20), 0);
  EXPECT_GE(GetMilliseconds() - start, 20);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_EQ(ProcessMessage(), -1);
  EXPECT_EQ(ProcessMessage(), -1);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitMilliseconds(5000), -1);
  // The limit leaves room for a slow machine, yet a wait that ignored the quit would take 5
  // seconds and fail.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
}

TEST_F(SdlKit, LineEntryTakesTextInputEvents) {
  PushText("ab");
  PushText("漢字");
  PushKey(SDL_SCANCODE_BACKSPACE, true);
  PushKey(SDL_SCANCODE_RETURN, true);
  // Ten bytes and the terminator. The typed text takes 2 + 4 bytes, Backspace takes off the last
  // two-byte character, and the old content is replaced, not extended.
  char name[11] = "old";
  EXPECT_EQ(InputLineModal(220, 250, 10, name, 0), 0);
  EXPECT_EQ(std::string(name), "ab" + Sjis("漢"));
}

TEST_F(SdlKit, PadsAreVirtualJoysticksInDeviceOrder) {
  EXPECT_EQ(GetPadBits(1), 0u);  // the first read starts the pads: none yet
  // Two axes and 26 buttons, two more than the 24 the kit reports, so that button 24 exists and
  // can be shown to be left out.
  const int first = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 26, 0);
  const int second = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
  ASSERT_GE(first, 0) << SDL_GetError();
  ASSERT_GE(second, 0);
  ProcessMessage();  // the device events open the pads
  // The test needs handles of its own to set the virtual state. SDL counts opens of one joystick,
  // so these are the same devices the kit reads.
  SDL_Joystick* pad1 = SDL_JoystickOpen(first);
  SDL_Joystick* pad2 = SDL_JoystickOpen(second);
  ASSERT_NE(pad1, nullptr);
  ASSERT_NE(pad2, nullptr);

  // Button n sets bit n + 4, so button 0 gives bit 4 and button 23 bit 27. The dead zone case
  // pushes the axis to 4000 of 32767, about an eighth of the way.
  const struct {
    const char* name;
    int axis;  // -1: a button
    int value;
    uint32_t bits;
  } cases[] = {
      {"left", 0, -32768, PadLeft},
      {"right", 0, 32767, PadRight},
      {"up", 1, -32768, PadUp},
      {"down", 1, 32767, PadDown},
      {"inside the dead zone", 0, 4000, 0},
      {"button 0", -1, 0, 1u << 4},
      {"button 23", -1, 23, 1u << 27},
      {"button 24 is not reported", -1, 24, 0},
  };
  for (const auto& c : cases) {
    // Both axes and all buttons go back to rest, or the bits of one case would carry over into the
    // next.
    SDL_JoystickSetVirtualAxis(pad1, 0, 0);
    SDL_JoystickSetVirtualAxis(pad1, 1, 0);
    for (int b = 0; b < 26; ++b) SDL_JoystickSetVirtualButton(pad1, b, 0);
    if (c.axis >= 0)
      SDL_JoystickSetVirtualAxis(pad1, c.axis, static_cast<Sint16>(c.value));
    else
      SDL_JoystickSetVirtualButton(pad1, c.value, 1);
    // Virtual values reach the joystick state only at an update, so this comes before the pump and
    // the read.
    SDL_JoystickUpdate();
    ProcessMessage();
    EXPECT_EQ(GetPadBits(1), c.bits) << c.name;
  }
  SDL_JoystickSetVirtualButton(pad2, 1, 1);
  SDL_JoystickUpdate();
  ProcessMessage();
  EXPECT_EQ(GetPadBits(2), 1u << 5);
  EXPECT_EQ(GetPadBits(3), 0u);
  EXPECT_EQ(GetPadBits(0), 0u);
  EXPECT_EQ(GetPadBits(10), 0u);

  // Removing the first pad moves the second one up to pad 1.
  SDL_JoystickClose(pad1);
  // Button 1 of the second pad is still held, so its bit 5 should turn up under pad 1 and leave
  // pad 2 empty.
  SDL_JoystickDetachVirtual(first);
  ProcessMessage();
  ProcessMessage();
  EXPECT_EQ(GetPadBits(1), 1u << 5);
  EXPECT_EQ(GetPadBits(2), 0u);
  SDL_JoystickClose(pad2);
  // Device indices close up after a removal, so the remaining joystick is now at index 0 and no
  // longer at its old one.
  SDL_JoystickDetachVirtual(0);
  ProcessMessage();
  EXPECT_EQ(GetPadBits(1), 0u);
}

namespace {

SDL_Window* KitWindow() {
  // SDL numbers windows upwards from 1 and does not reuse a number, so after earlier tests the
  // kit's window can have a higher one. The first window found is taken, and nullptr means there
  // is none.
  for (Uint32 id = 1; id < 1000; ++id) {
    if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
  }
  return nullptr;
}

uint32_t WindowPixel(SDL_Window* window, int x, int y) {
  // Fetched on each call because a resize invalidates the earlier surface. Rows are stepped by
  // pitch, which can be more than the width in bytes, and pixels are read as four bytes, then
  // converted to the 0xRRGGBB form DrawRectangle takes.
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
  Uint8 r, g, b;
  SDL_GetRGB(reinterpret_cast<const uint32_t*>(row)[x], surface->format, &r, &g, &b);
  return static_cast<uint32_t>(r) << 16 | g << 8 | b;
}

}  // namespace

TEST_F(SdlKit, PresentsReachTheWindowAndScaleWithItsSize) {
  SDL_Window* window = KitWindow();
  ASSERT_NE(window, nullptr);
  DrawRectangle(0, 0, 640, 480, 0xFF0000, 1);
  CopyFrame();
  EXPECT_EQ(WindowPixel(window, 320, 240), 0xFF0000u);
  // Changes row 240 but not row 100, so the next checks cover both a changed part and one left as
  // it was.
  DrawRectangle(0, 200, 640, 260, 0x0000FF, 1);
  FlipFrame();
  EXPECT_EQ(WindowPixel(window, 320, 240), 0x0000FFu);
  EXPECT_EQ(WindowPixel(window, 320, 100), 0xFF0000u);
  FlipFrame();  // the same picture again
  EXPECT_EQ(WindowPixel(window, 320, 240), 0x0000FFu);

  SDL_SetWindowSize(window, 1280, 480);  // wider: bars left and right
  ProcessMessage();                      // shows the last frame again at the new size
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  ASSERT_EQ(surface->w, 1280);
  // The height still allows only a scale of 1, so the picture stays 640 wide and is centred from x
  // = 320 to 959. Columns 100 and 1180 lie in the bars, and column 640 shows picture column 320.
  EXPECT_EQ(WindowPixel(window, 100, 240), 0u);
  EXPECT_EQ(WindowPixel(window, 1180, 240), 0u);
  EXPECT_EQ(WindowPixel(window, 640, 100), 0xFF0000u);
  EXPECT_EQ(WindowPixel(window, 640, 240), 0x0000FFu);
  CopyFrame();
  EXPECT_EQ(WindowPixel(window, 640, 240), 0x0000FFu);
  EXPECT_EQ(HeadlessBackBuffer()[240 * 640 + 320], 0x0000FFu) << "the back buffer keeps its size";
}

// A cleared buffer is shown without being written; the window then holds
// black, so the next picture goes in whole even where it equals the one shown
// before the black frame, and a resize shows black again.
TEST_F(SdlKit, AClearedFrameShowsBlackAndTheNextPictureWhole) {
  SDL_Window* window = KitWindow();
  ASSERT_NE(window, nullptr);
  DrawRectangle(0, 0, 640, 480, 0xFF0000, 1);
  CopyFrame();
  ClearDrawTarget();
  CopyFrame();
  EXPECT_EQ(WindowPixel(window, 320, 240), 0u);
  DrawRectangle(0, 0, 640, 480, 0xFF0000, 1);
  CopyFrame();
  EXPECT_EQ(WindowPixel(window, 320, 240), 0xFF0000u);

  // Makes black the last frame shown before the resize; redrawing the last picture written to the
  // window instead would bring the red back.
  ClearDrawTarget();
  CopyFrame();
  SDL_SetWindowSize(window, 1280, 480);
  ProcessMessage();
  ASSERT_EQ(SDL_GetWindowSurface(window)->w, 1280);
  EXPECT_EQ(WindowPixel(window, 640, 240), 0u);
  EXPECT_EQ(HeadlessBackBuffer()[240 * 640 + 320], 0u) << "the clear reaches the buffer when used";
}
