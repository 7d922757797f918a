// The kit's keyboard state on a real X server (an Xvfb of this program's
// own): every key that Padwright can bind, pressed on the keyboard by its
// key code, reads as down in the game's keyboard state at the DirectInput
// code that Padwright writes for it, and at no other.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "common/key_codes.h"
#include "common/tests/xvfb.h"
#include "dinput/dinput.h"
#include "kit/tests/kit_fixture.h"
// After gtest's headers: Xlib's macros (None, Bool) would clash with them.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

constexpr const char* Title = "kit keys on X";

Window FindWindowNamed(Display* display, const char* name) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* title = nullptr;
    if (XFetchName(display, children[i], &title) && title && std::strcmp(title, name) == 0)
      found = children[i];
    if (title) XFree(title);
  }
  if (children) XFree(children);
  return found;
}

class KitOnX : public KitTestFolder {
 protected:
  void SetUp() override {
    KitTestFolder::SetUp();
    UseHeadlessBackend(false);
    SetWindowTitle(Title);
    SetRunWhileInactive(1);
    ASSERT_EQ(StartKit(), 0);
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XWindowAttributes attributes{};
    ASSERT_TRUE(PumpUntil([&] {
      window = FindWindowNamed(display, Title);
      return window && XGetWindowAttributes(display, window, &attributes) &&
             attributes.map_state == IsViewable;
    })) << "the kit's window did not appear";
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
  }
  void TearDown() override {
    if (display) XCloseDisplay(display);
    EndKit();
    SetRunWhileInactive(0);
    UseHeadlessBackend(true);
    KitTestFolder::TearDown();
  }

  // Pumps the kit's messages until done() holds; false after 5 s.
  template <typename Done>
  static bool PumpUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      ProcessMessage();
      if (done()) return true;
    }
    return false;
  }
  // The scan codes that the game's keyboard state reads as down.
  static std::vector<int> KeysDown() {
    char states[256];
    GetKeyStates(states);
    std::vector<int> down;
    for (int code = 0; code < 256; ++code)
      if (states[code]) down.push_back(code);
    return down;
  }
  void Key(unsigned xKeycode, bool down) {
    XTestFakeKeyEvent(display, xKeycode, down ? True : False, CurrentTime);
    XSync(display, False);
  }
  // Presses a key and reads the state until it shows something (or 1 s
  // passed: a key that maps to nothing), then releases it until all is up.
  std::vector<int> PressAndRead(unsigned xKeycode) {
    Key(xKeycode, true);
    std::vector<int> down;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (down.empty() && std::chrono::steady_clock::now() < end) {
      ProcessMessage();
      down = KeysDown();
    }
    Key(xKeycode, false);
    EXPECT_TRUE(PumpUntil([] { return KeysDown().empty(); })) << "key code " << xKeycode;
    return down;
  }

  Display* display = nullptr;
  Window window = 0;
};

TEST_F(KitOnX, EveryKeyPadwrightBindsReadsAsItsBindingInTheKeyboardState) {
  for (const KeyCodes& key : KeyCodeTable) {
    const unsigned xKeycode = static_cast<unsigned>(key.evdev) + 8;
    const int bound = DiScanCodeFromXKeycode(xKeycode);  // what Padwright writes to key.ini
    ASSERT_EQ(bound, key.directInput) << "Linux key " << key.evdev;
    EXPECT_EQ(PressAndRead(xKeycode), std::vector<int>{bound}) << "Linux key " << key.evdev;
  }
  // A key code that names no key of the table sets nothing.
  EXPECT_EQ(DiScanCodeFromXKeycode(84 + 8), 0);
  EXPECT_EQ(PressAndRead(84 + 8), std::vector<int>{});
}

// The window no longer gets the key's release: the state lifts it, as it
// lifts every other key then, also one that SDL has no scancode for.
TEST_F(KitOnX, AKeyHeldWhenTheWindowLosesTheKeyboardReadsAsUp) {
  constexpr unsigned XWake = 143 + 8, XLeftShift = 42 + 8;
  Key(XWake, true);
  Key(XLeftShift, true);
  ASSERT_TRUE(PumpUntil([] { return KeysDown() == std::vector<int>{42, 227}; }));
  XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
  EXPECT_TRUE(PumpUntil([] { return KeysDown().empty(); }));
  Key(XWake, false);
  Key(XLeftShift, false);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  pid_t server = -1;
  const int display = StartXvfb(&server);
  if (display < 0) {
    std::fprintf(stderr, "These tests need an X server of their own: install xvfb.\n");
    return 1;
  }
  setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
  unsetenv("SDL_VIDEODRIVER");
  const int result = RUN_ALL_TESTS();
  StopXvfb(server);
  return result;
}
