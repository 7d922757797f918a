// The whole tool: start-up, the window, capture into the slots, loss and
// recovery of devices, and leaving with "決定", "キャンセル" or the close box.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>

#include "bindtool/form.h"
#include "bindtool/platform.h"
#include "bindtool/startup.h"
#include "bindtool/tool_state.h"
#include "dinput/dinput.h"
#include "tool_fixture.h"

namespace {

// X key codes.
constexpr uint32_t XEscape = 9, XQ = 24, XReturn = 36, XA = 38, XZ = 52, XX = 53, XSpace = 65,
                   XUp = 111, XKeypad5 = 84, XRightCtrl = 105;

// The entries are 200, 208, 203, 205, 44, 45, 46 and 47, low byte first, then eight times -1.
const std::vector<uint8_t> DefaultFile = {
    0xC8, 0x00, 0xD0, 0x00, 0xCB, 0x00, 0xCD, 0x00, 0x2C, 0x00, 0x2D, 0x00, 0x2E, 0x00, 0x2F, 0x00,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The helpers return steps or lists of steps and do nothing by themselves; Join makes one flat
// script of them for Play, which runs them while the tool is serving events.
class PadwrightTest : public ToolTest {
 protected:
  // Starts the tool as main() does and brings its window to the front.
  void Start() {
    // Main returns when capture first stops. Only then is the window brought forward, and capture
    // goes on from the event loop that Play runs.
    Main();
    Activate(Form1Window());
  }

  static Step Select(int slot) {
    return Do([slot] { static_cast<QRadioButton*>(Control(SlotName(slot).c_str()))->click(); });
  }
  // Presses a key, waits until the slot holds the binding and the next slot
  // is selected, and releases it until the loop has seen it up.
  static std::vector<Step> Bind(uint32_t xKey, int slot, int16_t expected) {
    // The loop's key states are indexed by scan code, not by X key code: Z is 52 for X and 44
    // here.
    const int code = DiScanCodeFromXKeycode(xKey);
    return {Do([xKey] { PressKey(xKey); }), WaitFor([slot, expected] {
              // Both are checked, so the next step cannot run between the binding and the move of
              // the selection. After slot 15 comes (15 + 1) % 16 = 0.
              return Key_data[slot] == expected && Sel_slot == (slot + 1) % 16;
            }),
            Do([xKey] { ReleaseKey(xKey); }), WaitFor([code] { return Key_prev[code] == 0; })};
  }
  static std::string SlotName(int slot) { return "Key_sel_" + std::to_string(slot); }
  static void Click(const char* name) { static_cast<QPushButton*>(Control(name))->click(); }

  static std::vector<Step> Join(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }
};

TEST_F(PadwrightTest, TheWindowHasItsCaptionSizeAndControls) {
  Start();
  QWidget* form = Form1Window();
  EXPECT_EQ(form->windowTitle().toStdString(), "Padwright with Veltrane(仮)");
  EXPECT_EQ(form->size(), QSize(509, 307));
  EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "fixed border";
  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Width and height are odd, so rounding may put the centre one pixel off.
  EXPECT_LE((form->frameGeometry().center() - screen.center()).manhattanLength(), 1);

  // geometry() counts from the parent widget's corner, so a control inside a frame has its place
  // within that frame, not within the window.
  const struct {
    const char* name;
    QRect place;
  } places[] = {
      {"Key_sel_0", {16, 24, 57, 25}},        {"Key_text_0", {16, 48, 57, 17}},
      {"Key_sel_7", {208, 72, 63, 25}},       {"Key_text_7", {208, 96, 57, 17}},
      {"Key_sel_15", {208, 192, 62, 25}},     {"Key_text_12", {16, 216, 57, 17}},
      {"Option_Setting", {288, 8, 209, 101}}, {"Deadzone", {64, 15, 128, 20}},
      {"found_pad", {5, 248, 269, 55}},       {"OK_btn", {341, 275, 73, 25}},
      {"Chancel_btn", {429, 275, 73, 25}},
  };
  for (const auto& p : places) {
    ASSERT_NE(Control(p.name), nullptr) << p.name;
    EXPECT_EQ(Control(p.name)->geometry(), p.place) << p.name;
  }
  QSlider* slider = static_cast<QSlider*>(Control("Deadzone"));
  EXPECT_EQ(slider->minimum(), 0);
  EXPECT_EQ(slider->maximum(), 100);
  EXPECT_EQ(slider->value(), 70);
  EXPECT_EQ(slider->tickInterval(), 10);
  EXPECT_EQ(slider->singleStep(), 1);
  EXPECT_EQ(slider->pageStep(), 5);
  EXPECT_EQ(slider->toolTip().toStdString(), "反応が良すぎる場合、値を高くしてください");
  EXPECT_TRUE(static_cast<QRadioButton*>(Control("Key_sel_0"))->isChecked());
  EXPECT_EQ(static_cast<QPushButton*>(Control("OK_btn"))->text().toStdString(), "決定");
  EXPECT_EQ(static_cast<QPushButton*>(Control("Chancel_btn"))->text().toStdString(), "キャンセル");
  QTimer* timer = Form1Window()->findChild<QTimer*>("ActiveCheck_T");
  ASSERT_NE(timer, nullptr);
  // This timer restarts capture after a device was lost, so a recovery can take up to 200 ms;
  // pauses in the tests below allow for it.
  EXPECT_EQ(timer->interval(), 200);
}

TEST_F(PadwrightTest, WithoutKeyIniTheDefaultsAreShownAndNothingIsWritten) {
  Start();
  EXPECT_EQ(messages, std::vector<std::string>{"ファイルがありません。"});
  // The eight entries not given are null pointers, which the loop compares as empty captions.
  const char* expected[16] = {"UP", "DOWN", "LEFT", "RIGHT", "Z", "X", "C", "V"};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(KeyText(i), expected[i] ? expected[i] : "") << i;
  EXPECT_EQ(static_cast<QLabel*>(Control("found_pad"))->text().toStdString(),
            "ジョイスティックが検出されませんでした");
  // Longer than a tick of the recovery timer, so capture can get going first. Play then cancels
  // the tool, which gives the end code 0 and writes no file.
  Play({Pause(300)});
  EXPECT_EQ(endCodes, std::vector<int>{0});
  EXPECT_FALSE(KeyFileExists());
}

TEST_F(PadwrightTest, StoredBindingsShowTheirCaptions) {
  const struct {
    const char* what;
    std::vector<int16_t> values;
    std::vector<const char*> captions;
    bool defaults;
  } cases[] = {
      {"32 zero bytes give the defaults",
       std::vector<int16_t>(16, 0),
       {"UP", "DOWN", "LEFT", "RIGHT", "Z", "X", "C", "V", "", "", "", "", "", "", "", ""},
       true},
      {"some zero entries stay empty",
       {260, 0, 513, 13, -1, 256 + 25, 209, 0, 0, 0, 0, 0, 0, 0, 0, 3075},
       {"PAD 1_A", "", "PAD 2_←", "", "", "", "PageDonw", "", "", "", "", "", "", "", "",
        "PAD 12_↑"},
       false},
  };
  for (const auto& c : cases) {
    ResetToolState();
    messages.clear();
    WriteKeyFile(KeyFileBytes(c.values));
    Start();
    EXPECT_TRUE(messages.empty()) << c.what;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(KeyText(i), c.captions[i]) << c.what << ", slot " << i;
    Play({Pause(50), Do([] { Click("OK_btn"); })});
    // Saving returns the stored values unchanged, also the zeros and the bindings without a
    // caption.
    EXPECT_EQ(ReadKeyFile(), c.defaults ? DefaultFile : KeyFileBytes(c.values)) << c.what;
    // The next case starts the tool again in the same test, so it needs a new window and a program
    // that does not count as ended.
    DestroyForm1();
    ResetProgramEnded();
  }
}

TEST_F(PadwrightTest, TheListOfPadsNamesEachPad) {
  AttachPad(2, 4);
  AttachPad(2, 4);
  AttachPad(2, 4);
  Start();
  // The three virtual pads are attached alike, so the name of the first stands for all of them.
  const std::string name = SDL_JoystickNameForIndex(0);
  EXPECT_EQ(static_cast<QLabel*>(Control("found_pad"))->text().toStdString(),
            "Found Joystick: 3\r\n1:" + name + "\r\n2:" + name + "\r\n3:" + name + "\r\n");
}

TEST_F(PadwrightTest, OkWithTheDefaultsWritesExactly32BytesOnce) {
  Start();
  Play({Pause(300), Do([] {
          // A second click served by the release's yield neither saves nor ends again.
          QTimer::singleShot(0, [] { Click("OK_btn"); });
          Click("OK_btn");
        })});
  EXPECT_EQ(ReadKeyFile(), DefaultFile);
  // Exactly one entry: the second click must not end the program again.
  EXPECT_EQ(endCodes, std::vector<int>{0});
}

TEST_F(PadwrightTest, CancelAndTheCloseBoxLeaveKeyIniByteForByte) {
  // A save would be sure to show, since it writes 32 bytes over these five.
  const std::vector<uint8_t> file = {0x10, 0x00, 0x11, 0x00, 0x99};  // short, odd length
  for (bool closeBox : {false, true}) {
    WriteKeyFile(file);
    ResetToolState();
    ResetProgramEnded();
    endCodes.clear();
    Start();
    // Z is bound first, so that there is a change to throw away. In both rounds the program has
    // ended by the last step, so Play does not cancel it once more.
    Play(Join({Bind(XZ, 0, 44), {Do([closeBox] {
                 if (closeBox)
                   Form1Window()->close();
                 else
                   Click("Chancel_btn");
               })}}));
    EXPECT_EQ(ReadKeyFile(), file) << (closeBox ? "close box" : "キャンセル");
    EXPECT_EQ(endCodes, std::vector<int>{0});
    DestroyForm1();
  }
}

TEST_F(PadwrightTest, KeysFillConsecutiveSlotsAndTakeTheirBindingFromAnotherSlot) {
  Start();
  // Without key.ini the slots start with the defaults: the arrows in 0 to 3, then Z, X, C and V in
  // 4 to 7. Binding Z to slot 3 therefore overwrites Right and empties slot 4, which is selected
  // next and takes Q.
  Play(Join({
      {Select(3)},
      Bind(XZ, 3, 44),  // Z was slot 4's
      {Do([] {
        EXPECT_EQ(Key_data[4], -1);
        EXPECT_EQ(KeyText(4), "");
        EXPECT_EQ(KeyText(3), "Z");
        EXPECT_EQ(Sel_slot, 4);
        EXPECT_TRUE(static_cast<QRadioButton*>(Control("Key_sel_4"))->isChecked());
      })},
      Bind(XQ, 4, 16),
      Bind(XUp, 5, 200),  // Up was slot 0's
      Bind(XRightCtrl, 6, 157),
      Bind(XEscape, 7, 1),
      {Select(15)},
      Bind(XA, 15, 30),
      {Do([] {
        // Slot 15 was filled last, so the selection has wrapped round to 0. That slot is empty
        // because slot 5 took Up from it.
        EXPECT_EQ(Sel_slot, 0);
        EXPECT_EQ(Key_data[0], -1);
        // Right Ctrl is bound as 157, but that code has no name, so its caption is empty; the
        // saved file below still holds it.
        EXPECT_EQ(KeyText(6), "");
        EXPECT_EQ(KeyText(7), "Esc");
      })},
      {Do([] { Click("OK_btn"); })},
  }));
  // X, C and V are gone as well: Up, Right Ctrl and Esc were bound over them in slots 5 to 7.
  EXPECT_EQ(ReadKeyFile(),
            KeyFileBytes({-1, 208, 203, 44, 16, 200, 157, 1, -1, -1, -1, -1, -1, -1, -1, 30}));
}

TEST_F(PadwrightTest, OnlyTheFirstOfTwoEqualBindingsIsTaken) {
  // 44, Z, is stored twice, in slots 2 and 9, which binding alone would not bring about.
  WriteKeyFile(KeyFileBytes({200, 208, 44, 205, 1, 2, 3, 4, 5, 44, 6, 7, 8, 9, 10, 11}));
  Start();
  Play(Join({{Select(5)},
             Bind(XZ, 5, 44),
             {Do([] {
               // Only the first slot found with the same binding is emptied; the second one keeps
               // it.
               EXPECT_EQ(Key_data[2], -1);
               EXPECT_EQ(Key_data[9], 44);
             })},
             // Binding what the slot already holds changes no other slot.
             {Select(0)},
             Bind(XUp, 0, 200),
             {Do([] {
               // Against the file, slot 2 went from 44 to -1 and slot 5 from 2 to 44. Slot 0 holds
               // 200 as before, since a slot does not take a binding from itself.
               const std::vector<int16_t> expected = {200, 208, -1, 205, 1, 44, 3,  4,
                                                      5,   44,  6,  7,   8, 9,  10, 11};
               EXPECT_EQ(std::vector<int16_t>(Key_data, Key_data + 16), expected);
             })}}));
}

TEST_F(PadwrightTest, AHeldKeyIsBoundOnceAndItsRepeatsAreIgnored) {
  Start();
  Play(Join({
      {Do([] { PressKey(XX); })},
      {WaitFor([] { return Key_data[0] == 45; })},
      // X's auto-repeat: release and press pairs while it stays down.
      {Do([] {
        // Both events of a pair are marked as repeats. Were the release taken for a real one, the
        // press after it would bind X again, to slot 1.
        for (int i = 0; i < 5; ++i) {
          ReleaseKey(XX, true);
          PressKey(XX, true);
        }
      })},
      {Pause(100)},
      {Do([] {
        EXPECT_EQ(Sel_slot, 1);
        // Slot 1 still has its default, Down.
        EXPECT_EQ(Key_data[1], 208);
        ReleaseKey(XX);
      })},
      {Pause(50)},
      {Do([] { EXPECT_EQ(Sel_slot, 1) << "releasing binds nothing"; })},
      Bind(XX, 1, 45),
  }));
  // The new press after the real release bound X to slot 1 and so took it from slot 0.
  EXPECT_EQ(Key_data[0], -1);
}

TEST_F(PadwrightTest, EnterAndSpaceAreBoundAndPressNoButton) {
  Start();
  // With the focus on a button the key events are sent to that button, not to the window, and must
  // still reach the capture.
  Play(Join({{Do([] { Control("OK_btn")->setFocus(); })},
             Bind(XReturn, 0, 28),
             Bind(XSpace, 1, 57),
             {Do([] { Control("Chancel_btn")->setFocus(); })},
             Bind(XSpace, 2, 57),
             Bind(XKeypad5, 3, 76),
             {Do([] {
               EXPECT_FALSE(ProgramEnded());
               EXPECT_EQ(KeyText(0), "Enter");
               // Space was bound to slot 1 and then to slot 2, which emptied slot 1 again.
               EXPECT_EQ(KeyText(1), "");
               EXPECT_EQ(KeyText(2), "SPACE");
               EXPECT_EQ(KeyText(3), "T_5");
             })}}));
}

TEST_F(PadwrightTest, PadInputsAreBoundWithPadNumberAndBit) {
  AttachPad(2, 4);
  AttachPad(2, 4);
  Start();
  // Button 0 of pad 1 is 1 * 256 + 4 = 260; the stick of pad 2 to the left is 2 * 256 + 1 = 513.
  // The wait for Pad_prev[2] lets the loop see the stick centred, which must not bind anything:
  // the selection stays at 2.
  Play({
      Do([this] { SetButton(1, 0, true); }),
      WaitFor([] { return Key_data[0] == 260; }, [this] { SetButton(1, 0, false); }),
      Do([this] { SetAxis(2, 0, -32768); }),
      WaitFor([] { return Key_data[1] == 513; }),
      Do([this] { SetAxis(2, 0, 0); }),
      WaitFor([] { return Pad_prev[2] == 0; }),
      Do([] {
        EXPECT_EQ(KeyText(0), "PAD 1_A");
        EXPECT_EQ(KeyText(1), "PAD 2_←");
        EXPECT_EQ(Sel_slot, 2);
      }),
  });
}

TEST_F(PadwrightTest, OnePassBindsOneInputInScanOrder) {
  AttachPad(2, 4);
  AttachPad(2, 4);
  Start();
  // Two cases differ here. A second new input on the same pad is noted as already down and lost
  // until it is pressed again, whereas inputs on devices that the pass has not reached remain new
  // for the next pass.
  Play({
      // Wait until capture runs.
      Do([] { PressKey(XQ); }),
      WaitFor([] { return Key_data[0] == 16; }, [] { ReleaseKey(XQ); }),
      // The stick before the buttons of the same pad; the button is taken in
      // as seen and needs a new press.
      BetweenPasses([this] {
        // Stick up is bit 3 and button 0 bit 4, so the stick wins and slot 1 gets 256 + 3.
        SetAxis(1, 1, -32768);
        SetButton(1, 0, true);
      }),
      WaitFor([] { return Key_data[1] == 256 + 3; }),
      Pause(60),
      Do([this] {
        // The button was held during the pause and is not bound; only its new press below fills
        // slot 2.
        EXPECT_EQ(Sel_slot, 2);
        SetAxis(1, 1, 0);
        SetButton(1, 0, false);
      }),
      WaitFor([] { return Pad_prev[1] == 0; }),
      Do([this] { SetButton(1, 0, true); }),
      WaitFor([] { return Key_data[2] == 260; }, [this] { SetButton(1, 0, false); }),
      // Pad 1 before pad 2 before the keyboard; the others stay pressed
      // edges and are bound in the following passes.
      BetweenPasses([this] {
        // Pressed in the reverse of the expected order, so the result can only come from the order
        // of the scan.
        PressKey(XZ);
        SetButton(2, 1, true);
        SetButton(1, 3, true);
      }),
      WaitFor([] { return Key_data[5] == 44; }),
      Do([] {
        // Button 3 of pad 1 is bit 7, and button 1 of pad 2 is bit 5. With Z in slot 5, three
        // passes took one input each.
        EXPECT_EQ(Key_data[3], 256 + 7);
        EXPECT_EQ(Key_data[4], 512 + 5);
      }),
  });
}

TEST_F(PadwrightTest, EveryListedPadUpTo127IsSetUpAndBound) {
  // One pad more than a binding can name: 127 * 256 + 7 = 32519 fits a signed 16-bit value, while
  // 128 * 256 = 32768 is just above its largest, 32767.
  for (int p = 1; p <= 128; ++p) AttachPad(2, 4);
  // In the foreground from the set-up on, so no pad waits for a recovery tick.
  ShowForm1();
  Activate(Form1Window());
  QCoreApplication::processEvents();
  Start();
  const std::string text = static_cast<QLabel*>(Control("found_pad"))->text().toStdString();
  EXPECT_EQ(text.substr(0, text.find('\r')), "Found Joystick: 128");
  // The inputs stay pressed to the end of the script; each is bound once, when it goes down, so
  // they do not disturb the steps after them.
  Play({
      Do([this] { SetButton(64, 0, true); }),
      WaitFor([] { return Key_data[0] == 64 * 256 + 4; }),
      Do([this] { SetAxis(66, 0, -32768); }),
      WaitFor([] { return Key_data[1] == 66 * 256 + 1; }),
      Do([this] { SetButton(127, 3, true); }),
      WaitFor([] { return Key_data[2] == 127 * 256 + 7; }),
      // Pad 128 is listed, but a binding cannot hold its number.
      Do([this] { SetButton(128, 0, true); }),
      Pause(300),
      Do([] {
        // Three bindings were made and pad 128 added none, so the selection is still at slot 3.
        EXPECT_EQ(Sel_slot, 3);
        EXPECT_EQ(KeyText(0), "PAD 64_A");
        EXPECT_EQ(KeyText(2), "PAD 127_D");
      }),
  });
}

TEST_F(PadwrightTest, PadButtonsBeyondTheNameTableAreNotBound) {
  AttachPad(2, 30);
  Start();
  Play({
      Do([this] {
        // Button b is bit b + 4, and names end at bit 20, so 16 is the last button that can be
        // bound.
        SetButton(1, 17, true);  // bit 21
        SetButton(1, 26, true);  // bit 30
      }),
      Pause(400),
      Do([this] {
        // Both buttons are still held; slot 0 keeps its default, Up, and the selection has not
        // moved.
        EXPECT_EQ(Sel_slot, 0);
        EXPECT_EQ(Key_data[0], 200);
        // A named button is taken although the two without names remain down.
        SetButton(1, 16, true);  // bit 20, "Q"
      }),
      WaitFor([] { return Key_data[0] == 256 + 20; }),
      Do([] { EXPECT_EQ(KeyText(0), "PAD 1_Q"); }),
  });
}

TEST_F(PadwrightTest, ALostDeviceStopsCaptureUntilTheTimerRestartsIt) {
  AttachPad(2, 4);
  Start();
  // A second window of the same program: making it active puts the tool in the background. It is
  // deleted only after the script has ended.
  QWidget* other = new QWidget;
  QTimer* timer = Form1Window()->findChild<QTimer*>("ActiveCheck_T");
  Play({
      Do([] { PressKey(XQ); }),
      WaitFor([] { return Key_data[0] == 16; }, [] { ReleaseKey(XQ); }),
      Do([other] {
        other->show();
        Activate(other);
      }),
      WaitFor([] { return !Run_flag; }),
      // Input while capture is stopped: the pad button is held on.
      Do([this] { SetButton(1, 2, true); }),
      Pause(500),
      Do([timer] {
        // Several ticks have passed by now; the timer has to keep running, as it alone brings
        // capture back.
        EXPECT_TRUE(timer->isActive());
        EXPECT_EQ(Sel_slot, 1) << "nothing is captured while in the background";
        // Button 2 has been down since before the return. Capture did not see it go down, so it
        // counts as a new press and slot 1 gets 256 + 6. The key bound after it shows that the
        // keyboard is back too.
        Activate(Form1Window());
      }),
      WaitFor([] { return Key_data[1] == 256 + 6; }),
      Do([] { PressKey(XZ); }),
      WaitFor([] { return Key_data[2] == 44; }),
  });
  delete other;
}

// The options frame's border runs through its caption and crosses none of
// its children, and the longest captions fit their labels whole.
TEST_F(PadwrightTest, TheOptionFrameAndTheCaptionsAreDrawnWhole) {
  Start();
  QWidget* frame = Control("Option_Setting");
  int childrenTop = frame->height(), childrenBottom = 0;
  // The children's extent is measured before they are hidden; the picture then shows only what the
  // frame itself draws.
  for (QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    childrenTop = std::min(childrenTop, child->y());
    childrenBottom = std::max(childrenBottom, child->geometry().bottom());
    child->hide();
  }
  const QImage image = frame->grab().toImage();
  const QColor background = frame->palette().color(QPalette::Window);
  // The frame's fill may differ from the window's background, so both colours count as not drawn.
  const QColor inside = image.pixelColor(image.width() / 2, image.height() / 2);
  std::vector<int> lineRows;  // rows drawn across most of the frame's width
  for (int y = 0; y < image.height(); ++y) {
    int drawn = 0;
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) != background && image.pixelColor(x, y) != inside) ++drawn;
    // Three quarters and not the full width, because the caption interrupts the upper line.
    if (drawn > image.width() * 3 / 4) lineRows.push_back(y);
  }
  ASSERT_FALSE(lineRows.empty());
  // The first line lies within the height of the caption's text; one drawn below the caption would
  // start further down.
  EXPECT_LT(lineRows.front(), frame->fontMetrics().height()) << "the caption sits on the border";
  for (int y : lineRows)
    EXPECT_TRUE(y < childrenTop || y > childrenBottom) << "a border line crosses row " << y;

  // Set directly, without a binding: pad numbers of three digits with an arrow or a letter, and
  // two long key names.
  for (const char* caption : {"PAD 127_↓", "PAD 127_A", "PAD 100_Q", "PageDonw", "L_Shift"}) {
    SetKeyText(0, caption);
    const QLabel* label = static_cast<QLabel*>(Control("Key_text_0"));
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()),
              label->contentsRect().width())
        << caption;
  }
}

}  // namespace
