/*
 * Runs the tool inside a test process. SetUp moves into a new temporary folder, starts SDL's
 * joysticks and redirects message boxes and the program's end into two lists; TearDown undoes this
 * in an order that matters. Play drives a test from a timer, so its steps run in whichever event
 * loop is active, also inside the yields of the capture loop. Steps are pairs of a condition and
 * an action, made by the small functions at the top.
 */
#include "tool_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "bindtool/capture.h"
#include "bindtool/devices.h"
#include "bindtool/form.h"
#include "bindtool/platform.h"
#include "bindtool/tool_state.h"
#include "dinput/dinput.h"

// Static because the functions set in SetUp are plain pointers and cannot capture a fixture
// object.
std::vector<std::string> ToolTest::messages;
std::vector<int> ToolTest::endCodes;

Step Do(std::function<void()> action) {
  return {{}, std::move(action)};
}
Step WaitFor(std::function<bool()> condition, std::function<void()> action) {
  return {std::move(condition), std::move(action)};
}
// The clock starts when the step is first checked, not when the script is built, so the time
// counts from the end of the step before. It is shared because a copied Step must go on using the
// same clock.
Step Pause(int ms) {
  auto start = std::make_shared<QElapsedTimer>();
  return {[start, ms] {
            if (!start->isValid()) start->start();
            return start->elapsed() >= ms;
          },
          {}};
}

// Play's timer can also fire in a yield in the middle of a pass; InIdleYield as the condition
// holds the action back until the pass is over.
Step BetweenPasses(std::function<void()> action) {
  return {InIdleYield, std::move(action)};
}

void ToolTest::SetUp() {
  char pattern[] = "/tmp/padwright-test-XXXXXX";
  // mkdtemp writes the name it made into pattern, which is why that is an array and not a literal.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  folder_ = pattern;
  previousFolder_ = std::filesystem::current_path();
  std::filesystem::current_path(folder_);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  ResetToolState();
  ResetProgramEnded();
  messages.clear();
  endCodes.clear();
  SetMessageBoxFunction([](const std::string& text) { messages.push_back(text); });
  SetEndProgramFunction([](int code) { endCodes.push_back(code); });
}

void ToolTest::TearDown() {
  // A test that left the tool running has it stopped here. EndProgram must come before the end
  // function is reset below, or it would leave the whole test process.
  if (!ProgramEnded()) {
    Run_flag = false;
    ReleaseDX();
    EndProgram(0);
  }
  DestroyForm1();
  QCoreApplication::processEvents();
  for (SDL_Joystick* pad : pads_) SDL_JoystickClose(pad);
  // Last to first: SDL's device indexes move down when an earlier device goes, so this order keeps
  // the remaining ones valid.
  for (auto it = padIndexes_.rbegin(); it != padIndexes_.rend(); ++it)
    SDL_JoystickDetachVirtual(*it);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  DiClearFailuresForTesting();
  SetMessageBoxFunction(nullptr);
  SetEndProgramFunction(nullptr);
  // The folder is left before it is deleted.
  std::filesystem::current_path(previousFolder_);
  std::filesystem::remove_all(folder_);
}

void ToolTest::AttachPad(int axes, int buttons) {
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  padIndexes_.push_back(index);
  pads_.push_back(SDL_JoystickOpen(index));
}

void ToolTest::SetButton(int pad, int button, bool down) {
  // Pads count from 1, the vector from 0; at() throws for a pad that was not attached.
  SDL_JoystickSetVirtualButton(pads_.at(pad - 1), button, down ? SDL_PRESSED : SDL_RELEASED);
}

void ToolTest::SetAxis(int pad, int axis, int16_t value) {
  SDL_JoystickSetVirtualAxis(pads_.at(pad - 1), axis, value);
}

namespace {

void SendKey(QEvent::Type type, uint32_t xKeycode, bool autoRepeat) {
  QWidget* window = Form1Window();
  // A key goes to the widget with the focus, as it would from the keyboard, and to the window
  // itself when none has it.
  QWidget* target = window->focusWidget() ? window->focusWidget() : window;
  QKeyEvent event(type, Qt::Key_unknown, Qt::NoModifier, xKeycode, 0, 0, QString(), autoRepeat);
  QCoreApplication::sendEvent(target, &event);
}

}  // namespace

void ToolTest::PressKey(uint32_t xKeycode, bool autoRepeat) {
  SendKey(QEvent::KeyPress, xKeycode, autoRepeat);
}

void ToolTest::ReleaseKey(uint32_t xKeycode, bool autoRepeat) {
  SendKey(QEvent::KeyRelease, xKeycode, autoRepeat);
}

// Each tick runs all steps that are ready, one after another, and stops at the first whose
// condition does not hold yet. A script ends when its steps are used up or when a step still waits
// after timeoutMs, which counts from the start of the whole script and is reported as a failure.
void ToolTest::Play(std::vector<Step> steps, int timeoutMs) {
  size_t next = 0;
  bool done = false;
  QElapsedTimer clock;
  clock.start();
  QTimer driver;
  driver.setInterval(1);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (done) return;
    while (next < steps.size() && (!steps[next].until || steps[next].until())) {
      auto action = steps[next].then;
      // Counted as done before its action runs, so nothing the action sets off can start it a
      // second time.
      ++next;
      if (action) action();
    }
    const bool timedOut = next < steps.size() && clock.elapsed() > timeoutMs;
    if (timedOut) ADD_FAILURE() << "step " << next << " still waiting after " << timeoutMs << " ms";
    if (next == steps.size() || timedOut) {
      done = true;
      driver.stop();
      // Cancelling makes a capture loop that is still running return, which the loop below needs
      // to see done.
      if (!ProgramEnded()) Chancel_btn_Click();
    }
  });
  driver.start();
  while (!done)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void ToolTest::WriteKeyFile(const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen("key.ini", "wb");
  ASSERT_NE(f, nullptr);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

bool ToolTest::KeyFileExists() {
  return std::filesystem::exists("key.ini");
}

std::vector<uint8_t> ToolTest::ReadKeyFile() {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen("key.ini", "rb");
  // A missing file gives the same empty result as an empty one; KeyFileExists tells them apart.
  if (!f) return bytes;
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  return bytes;
}

std::string ToolTest::KeyText(int slot) {
  QLabel* label = Form1Window()->findChild<QLabel*>(QString("Key_text_%1").arg(slot));
  // A missing label has a text of its own, so it cannot pass for an empty caption.
  return label ? label->text().toStdString() : "<no label>";
}

QWidget* ToolTest::Control(const char* name) {
  return Form1Window()->findChild<QWidget*>(name);
}

void ToolTest::Activate(QWidget* window) {
  window->activateWindow();
  // Without a window manager activateWindow alone may not make the window active.
  QApplication::setActiveWindow(window);
}

std::vector<uint8_t> KeyFileBytes(const std::vector<int16_t>& values) {
  std::vector<uint8_t> bytes;
  for (int16_t v : values) {
    bytes.push_back(static_cast<uint8_t>(v & 0xFF));
    // Made unsigned before the shift: -1 gives FF FF, and 260 gives 04 01.
    bytes.push_back(static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF));
  }
  return bytes;
}
