// The tool on a real X server: keys held down as a person holds them, the
// signals that ask a program to quit, and a window destroyed by another client.
#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <pthread.h>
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

struct XDoToolRun {
  int exitCode = -1;  // -1: did not start or did not end
  std::string output;
  std::string errors;
};

XDoToolRun RunXDoTool(const QStringList& arguments) {
  QProcess xdotool;
  xdotool.start("xdotool", arguments);
  XDoToolRun run;
  if (xdotool.waitForFinished(60000) && xdotool.exitStatus() == QProcess::NormalExit)
    run.exitCode = xdotool.exitCode();
  run.output = xdotool.readAllStandardOutput().trimmed().toStdString();
  run.errors = xdotool.readAllStandardError().trimmed().toStdString();
  return run;
}

// Runs xdotool with these arguments, expects it to succeed and returns what it printed.
std::string XDoTool(const QStringList& arguments) {
  const XDoToolRun run = RunXDoTool(arguments);
  EXPECT_EQ(run.exitCode, 0) << "xdotool " << arguments.join(' ').toStdString() << ": "
                             << run.errors;
  return run.output;
}

using Clock = std::chrono::steady_clock;

class XSessionTest : public ToolTest {
 protected:
  void TearDown() override {
    StopProgram();
    ToolTest::TearDown();
  }

  void StopProgram() {
    if (tool_ > 0) {
      kill(tool_, SIGKILL);
      waitpid(tool_, nullptr, 0);
      tool_ = -1;
    }
  }

  // Starts the padwright program in the test's folder. With quitSignalsHeld
  // it starts with SIGINT and SIGTERM blocked, so that a signal sent at once
  // is certain to come before the program's own code runs.
  void StartProgram(bool quitSignalsHeld = false) {
    StopProgram();
    // Blocked before the fork: the child inherits the mask from its first
    // instruction on, and the exec keeps it.
    sigset_t quitSignals, mask;
    sigemptyset(&quitSignals);
    if (quitSignalsHeld) {
      sigaddset(&quitSignals, SIGINT);
      sigaddset(&quitSignals, SIGTERM);
    }
    pthread_sigmask(SIG_BLOCK, &quitSignals, &mask);
    tool_ = fork();
    if (tool_ == 0) {
      execl(PADWRIGHT_PROGRAM, PADWRIGHT_PROGRAM, static_cast<char*>(nullptr));
      _exit(127);
    }
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    ASSERT_GT(tool_, 0);
  }

  // The program's window once it is mapped, so that it can take the focus;
  // an earlier window of the test, not yet gone from the server, is never it.
  // Empty (and a failure) when the program ends first or shows none in 90 s.
  std::string ProgramWindow() {
    const QStringList search = {
        "search", "--all",          "--onlyvisible", "--pid", QString::number(tool_),
        "--name", "^Padwright with"};
    for (const auto deadline = Clock::now() + std::chrono::seconds(90); Clock::now() < deadline;) {
      const XDoToolRun run = RunXDoTool(search);
      if (run.exitCode == 0 && !run.output.empty()) return run.output;
      const int status = ExitStatus(false);
      if (status >= 0) {
        ADD_FAILURE() << "the program ended with " << status << " before it showed its window";
        return {};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "no window";
    return {};
  }

  // The program's exit status once it has ended (128 + the signal's number
  // when a signal killed it), or -1 when it still runs: at once, or after a
  // wait of a minute, far longer than it needs.
  int ExitStatus(bool wait) {
    const auto deadline = Clock::now() + std::chrono::seconds(wait ? 60 : 0);
    for (;;) {
      int status = 0;
      if (tool_ > 0 && waitpid(tool_, &status, WNOHANG) == tool_) {
        tool_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (Clock::now() >= deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  int WaitForExit() { return ExitStatus(true); }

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
      // Mapped on the server, so that it can take the focus.
      WaitFor([] { return Form1Window()->windowHandle()->isExposed(); }),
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
      Do([&] {
        EXPECT_EQ(hold.exitCode(), 0) << hold.readAllStandardError().toStdString();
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
    StartProgram();
    const std::string window = ProgramWindow();
    ASSERT_FALSE(window.empty());
    // A key pressed in the window: a save would write it, and any save makes
    // the short file whole.
    XDoTool({"windowfocus", "--sync", window.c_str(), "sleep", "0.5", "key", "z"});
    kill(tool_, signal);
    EXPECT_EQ(WaitForExit(), 0) << strsignal(signal);
    EXPECT_EQ(ReadKeyFile(), file) << strsignal(signal);
  }
}

// Sent before the program's main runs, the signal is served once the window's
// loop runs: the window may show for a moment, and nothing is saved.
TEST_F(XSessionTest, AQuitSignalThatComesWhileTheProgramStartsEndsItAsItsCloseBoxDoes) {
  const std::vector<uint8_t> file = {0xC8, 0x00, 0x1E, 0x00, 0x77};
  for (int signal : {SIGTERM, SIGINT}) {
    WriteKeyFile(file);
    StartProgram(true);
    kill(tool_, signal);
    EXPECT_EQ(WaitForExit(), 0) << strsignal(signal);
    EXPECT_EQ(ReadKeyFile(), file) << strsignal(signal);
  }
}

TEST_F(XSessionTest, AWindowDestroyedByAnotherClientEndsTheProgramAsItsCloseBoxDoes) {
  const std::vector<uint8_t> file = KeyFileBytes(TwelveBindings);
  WriteKeyFile(file);
  StartProgram();
  const std::string window = ProgramWindow();
  ASSERT_FALSE(window.empty());
  XDoTool({"windowfocus", "--sync", window.c_str(), "sleep", "0.5", "key", "z", "sleep", "0.2",
           "windowclose", window.c_str()});
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_EQ(ReadKeyFile(), file);
}

}  // namespace
