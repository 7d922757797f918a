// The tool on a real X server: keys held down as a person holds them, the
// signals that ask a program to quit, and a window destroyed by another client.
#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "bindtool/form.h"
#include "bindtool/startup.h"
#include "bindtool/tool_state.h"
#include "tool_fixture.h"

namespace {

// Runs xdotool with these arguments and returns what it printed.
std::string XDoTool(const QStringList& arguments) {
  QProcess xdotool;
  xdotool.start("xdotool", arguments);
  if (!xdotool.waitForFinished(60000)) ADD_FAILURE() << "xdotool did not end";
  return xdotool.readAllStandardOutput().trimmed().toStdString();
}

class XSessionTest : public ToolTest {
 protected:
  void TearDown() override {
    if (tool_ > 0) {
      kill(tool_, SIGKILL);
      waitpid(tool_, nullptr, 0);
    }
    ToolTest::TearDown();
  }

  // Starts the padwright program in the test's folder and returns its window.
  std::string StartProgram() {
    tool_ = fork();
    if (tool_ == 0) {
      execl(PADWRIGHT_PROGRAM, PADWRIGHT_PROGRAM, static_cast<char*>(nullptr));
      _exit(127);
    }
    const std::string window = XDoTool({"search", "--sync", "--name", "^Padwright with"});
    EXPECT_FALSE(window.empty()) << "no window";
    return window;
  }

  // The program's exit status once it has ended, or -1 when it still runs
  // after a wait far longer than it needs.
  int WaitForExit() {
    for (int i = 0; i < 3000; ++i) {
      int status = 0;
      if (waitpid(tool_, &status, WNOHANG) == tool_) {
        tool_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  pid_t tool_ = -1;
};

const std::vector<int16_t> TwelveBindings = {200, 208, 203, 205, 44, 45, 46, 47,
                                             16,  17,  18,  19,  -1, -1, -1, -1};

TEST_F(XSessionTest, AKeyHeldDownIsBoundOnceHoweverFastItRepeats) {
  WriteKeyFile(KeyFileBytes(TwelveBindings));
  Main();
  const QString window = QString::number(Form1Window()->winId());
  QProcess hold;
  Play({
      Do([&] {
        XDoTool({"windowfocus", "--sync", window});
      }),
      WaitFor([] { return Form1Window()->isActiveWindow(); }),
      // A held for one and a half seconds: the X server sends some 450 repeats.
      Do([&] {
        hold.start("xdotool", {"keydown", "a", "sleep", "1.5", "keyup", "a"});
      }),
      WaitFor([] { return Key_data[0] == 30; }),
      WaitFor([&] { return hold.state() == QProcess::NotRunning; }),
      WaitFor([] { return Key_prev[30] == 0; }),  // the loop has seen A released
      Do([] {
        EXPECT_EQ(Sel_slot, 1);
        static_cast<QPushButton*>(Control("OK_btn"))->click();
      }),
  });
  std::vector<int16_t> expected = TwelveBindings;
  expected[0] = 30;
  EXPECT_EQ(ReadKeyFile(), KeyFileBytes(expected));
}

TEST_F(XSessionTest, SigtermAndSigintEndTheProgramAsItsCloseBoxDoes) {
  const std::vector<uint8_t> file = {0xC8, 0x00, 0x1E, 0x00, 0x77};  // short, odd length
  for (int signal : {SIGTERM, SIGINT}) {
    WriteKeyFile(file);
    const std::string window = StartProgram();
    // Z is bound in the window, so a save would change the file.
    XDoTool({"windowfocus", "--sync", window.c_str(), "sleep", "0.5", "key", "z"});
    kill(tool_, signal);
    EXPECT_EQ(WaitForExit(), 0) << strsignal(signal);
    EXPECT_EQ(ReadKeyFile(), file) << strsignal(signal);
  }
}

TEST_F(XSessionTest, AWindowDestroyedByAnotherClientEndsTheProgramAsItsCloseBoxDoes) {
  const std::vector<uint8_t> file = KeyFileBytes(TwelveBindings);
  WriteKeyFile(file);
  const std::string window = StartProgram();
  XDoTool({"windowfocus", "--sync", window.c_str(), "sleep", "0.5", "key", "z", "sleep", "0.2",
           "windowclose", window.c_str()});
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_EQ(ReadKeyFile(), file);
}

}  // namespace
