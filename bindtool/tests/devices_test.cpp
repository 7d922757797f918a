/*
 * Checks how devices are set up, sampled, lost and acquired again, using the fixture's virtual
 * pads and failures injected into chosen device calls. Pads are attached before InitDX, which
 * finds them. Whether a device can be acquired depends on the tool's window being the active one,
 * so the tests move the activation between windows and let pending events run before they look at
 * the result.
 */
#include "bindtool/devices.h"

#include <QApplication>
#include <QSlider>
#include <QWidget>
#include <gtest/gtest.h>

#include "bindtool/form.h"
#include "bindtool/tool_state.h"
#include "tool_fixture.h"

namespace {

class DevicesTest : public ToolTest {
 protected:
  // Set-up with the window shown and in the foreground, so pads are acquired.
  void SetUpInForeground() {
    ShowForm1();
    Activate(Form1Window());
    QCoreApplication::processEvents();
    ASSERT_TRUE(Form1Window()->isActiveWindow());
    InitDX();
  }
};

TEST_F(DevicesTest, SetUpWithoutPadsLeavesTheKeyboardToBeAcquiredLater) {
  InitDX();
  EXPECT_TRUE(Run_flag);
  EXPECT_EQ(PadCount(), 0);
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(KeyboardAlive()) << "set-up never acquires the keyboard";
  ShowForm1();
  Activate(Form1Window());
  QCoreApplication::processEvents();
  ReacquireKeyboard();
  EXPECT_TRUE(KeyboardAlive());
}

TEST_F(DevicesTest, SetUpAcquiresEveryPadEvenWithoutZAndRzAxes) {
  // The first pad has two axes only, the second has six, and neither may keep the other from being
  // acquired.
  AttachPad(2, 4);
  AttachPad(6, 30);
  SetUpInForeground();
  EXPECT_TRUE(Run_flag);
  EXPECT_TRUE(messages.empty());
  ASSERT_EQ(PadCount(), 2);
  EXPECT_EQ(PadButtonCount(1), 4);
  EXPECT_EQ(PadButtonCount(2), 30);
  EXPECT_TRUE(PadAlive(1));
  EXPECT_TRUE(PadAlive(2));
  EXPECT_EQ(PadListName(1), SDL_JoystickNameForIndex(0));
}

TEST_F(DevicesTest, SamplePadBuildsThePadBitsMask) {
  AttachPad(2, 30);
  SetUpInForeground();
  // Bits 0 to 3 are down, left, right and up, and button b is bit b + 4. Up and left give 8 + 2 =
  // 10; down, right and button 0 give 1 + 4 + 16 = 21. Button 26 is bit 30, the highest expected
  // in the mask. The slider has not been moved here: 20000 counts as pushed, though it would lie
  // inside a zone of 70 %, about 22900.
  const struct {
    const char* what;
    int16_t x, y;
    std::vector<int> buttons;
    int32_t mask;
  } cases[] = {
      {"centred", 0, 0, {}, 0},
      {"inside the dead zone of 50 %", 15000, -15000, {}, 0},
      {"up and left", -20000, -32768, {}, 10},
      {"down, right and button 0", 32767, 20000, {0}, 21},
      {"buttons 26 to 29: only 26 fits the mask", 0, 0, {26, 27, 28, 29}, 1 << 30},
  };
  for (const auto& c : cases) {
    SetAxis(1, 0, c.x);
    SetAxis(1, 1, c.y);
    // The cases share one pad, so the buttons of the case before are released first.
    for (int b = 0; b < 30; ++b) SetButton(1, b, false);
    for (int b : c.buttons) SetButton(1, b, true);
    EXPECT_EQ(SamplePad(1), c.mask) << c.what;
  }
}

TEST_F(DevicesTest, TheSliderSetsTheDeadZoneOfEveryPad) {
  AttachPad(2, 2);
  AttachPad(2, 2);
  SetUpInForeground();
  QSlider* slider = static_cast<QSlider*>(Control("Deadzone"));
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->value(), 70);
  // Mask 4 is the stick to the right. At 10 % the limit is about 3277, so 2900 is still centred
  // and 3700 is not; at 70 % it is about 22937, which 23500 passes. The slider starts at 70 and
  // QSlider signals only a changed value, so 70 is tried after 100.
  const struct {
    int percent;
    int16_t x;
    int32_t mask;
  } cases[] = {{0, 700, 4}, {10, 2900, 0}, {10, 3700, 4}, {100, 32000, 0}, {70, 23500, 4}};
  for (const auto& c : cases) {
    slider->setValue(c.percent);
    // A round as the capture loop makes it: every pad is set before it reads them.
    for (int pad : {1, 2}) SetAxis(pad, 0, c.x);
    for (int pad : {1, 2})
      EXPECT_EQ(SamplePad(static_cast<int16_t>(pad)), c.mask) << c.percent << "% " << c.x;
  }
}

TEST_F(DevicesTest, LeavingTheForegroundLosesTheDevicesUntilTheWindowIsBack) {
  AttachPad(2, 2);
  SetUpInForeground();
  ReacquireKeyboard();
  ASSERT_TRUE(KeyboardAlive());
  QWidget other;
  other.show();
  Activate(&other);
  QCoreApplication::processEvents();
  EXPECT_FALSE(PadAlive(1));
  EXPECT_FALSE(KeyboardAlive());
  // Pressed while the pad is lost and kept down: button 1 is bit 5, which shows up only once the
  // window is active again.
  SetButton(1, 1, true);
  EXPECT_EQ(SamplePad(1), 0) << "no acquire while another window is in front";
  ReacquirePad(1);
  EXPECT_FALSE(PadAlive(1));

  Activate(Form1Window());
  QCoreApplication::processEvents();
  // SamplePad acquires the lost pad again by itself.
  EXPECT_EQ(SamplePad(1), 1 << 5);
  EXPECT_TRUE(PadAlive(1));
}

TEST_F(DevicesTest, SetUpFailuresBeforeTheFirstPadIsReadyStopEverything) {
  // skip is the number of calls let through before the one that fails. The keyboard comes first,
  // so CreateDevice fails for it with 0, for the first pad with 1 and for the second with 2.
  // GetCapabilities takes 0 for the first pad, as the keyboard makes no such call.
  const struct {
    const char* what;
    DiCall call;
    int skip;
    bool fatal;
  } cases[] = {
      {"DirectInput cannot be created", DiCall::DirectInputCreate, 0, true},
      {"no keyboard device", DiCall::CreateDevice, 0, true},
      {"no device for the first pad", DiCall::CreateDevice, 1, true},
      {"first pad refuses its level", DiCall::SetCooperativeLevel, 1, true},
      {"first pad gives no capabilities", DiCall::GetCapabilities, 0, true},
      {"no device for the second pad", DiCall::CreateDevice, 2, false},
      {"second pad refuses its level", DiCall::SetCooperativeLevel, 2, false},
      {"a pad refuses a property", DiCall::SetProperty, 0, false},
      {"a pad cannot be acquired", DiCall::Acquire, 0, false},
  };
  AttachPad(2, 2);
  AttachPad(2, 3);
  ShowForm1();
  Activate(Form1Window());
  QCoreApplication::processEvents();
  for (const auto& c : cases) {
    ResetToolState();
    messages.clear();
    // A failure that the case before armed must not strike in this one.
    DiClearFailuresForTesting();
    DiFailCallForTesting(c.call, c.skip, DIERR_GENERIC);
    InitDX();
    if (c.fatal) {
      EXPECT_EQ(messages, std::vector<std::string>{"初期化エラー"}) << c.what;
      EXPECT_FALSE(Run_flag) << c.what;
    } else {
      EXPECT_TRUE(messages.empty()) << c.what;
      EXPECT_TRUE(Run_flag) << c.what;
      EXPECT_EQ(PadCount(), 2) << c.what;
      // A pad without a device counts as usable and reads as released.
      EXPECT_TRUE(PadAlive(2)) << c.what;
    }
    // The next round sets up anew, with the same pads and the same window.
    ReleaseDX();
  }
}

TEST_F(DevicesTest, ImeOffClosesAnOpenInputMethod) {
  QWidget* window = Form1Window();
  window->setAttribute(Qt::WA_InputMethodEnabled, true);
  ImeOff();
  EXPECT_FALSE(window->testAttribute(Qt::WA_InputMethodEnabled));
  ImeOff();
  EXPECT_FALSE(window->testAttribute(Qt::WA_InputMethodEnabled));
}

}  // namespace
