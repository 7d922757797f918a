#include "platform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "form.h"

namespace {

MessageBoxFunction messageBoxFunction = nullptr;
EndProgramFunction endProgramFunction = nullptr;
bool programEnded = false;

// A timer bounds every idle wait for events in YieldToWindowEvents. Window
// events end the wait at once, so keys are seen without delay; pads are read
// at least every IdleWaitMs. Each wake costs some 50 to 70 microseconds: a
// 1 ms bound would spend 5 to 6% of a core, 5 ms stays near 2%.
constexpr int IdleWaitMs = 5;
QTimer* yieldPace = nullptr;
bool inIdleYield = false;
constexpr qint64 DueYieldNs = 1000000;
QElapsedTimer sinceYield;  // restarted as every yield ends

// A signal handler may only write to a pipe; the event loop reads the other end.
int quitSignalPipe[2] = {-1, -1};
void (*quitAction)() = nullptr;
QSocketNotifier* quitNotifier = nullptr;

void WriteQuitSignal(int) {
  const int saved = errno;
  const char byte = 1;
  // A full pipe already holds a signal still to be served.
  const ssize_t written = write(quitSignalPipe[1], &byte, 1);
  (void)written;
  errno = saved;
}

}  // namespace

void CatchQuitSignals() {
  if (quitSignalPipe[0] >= 0) return;
  if (pipe2(quitSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction handler {};
  handler.sa_handler = WriteQuitSignal;
  sigemptyset(&handler.sa_mask);
  handler.sa_flags = SA_RESTART;
  sigaction(SIGINT, &handler, nullptr);
  sigaction(SIGTERM, &handler, nullptr);
  // A mask inherited from the starter would keep the signals pending for ever.
  sigset_t quitSignals;
  sigemptyset(&quitSignals);
  sigaddset(&quitSignals, SIGINT);
  sigaddset(&quitSignals, SIGTERM);
  pthread_sigmask(SIG_UNBLOCK, &quitSignals, nullptr);
}

void OnQuitSignals(void (*action)()) {
  CatchQuitSignals();
  if (quitSignalPipe[0] < 0) return;
  quitAction = action;
  if (quitNotifier) return;
  // A byte already in the pipe makes the notifier fire at the first yield.
  quitNotifier =
      new QSocketNotifier(quitSignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(quitNotifier, &QSocketNotifier::activated, [] {
    char bytes[16];
    while (read(quitSignalPipe[0], bytes, sizeof bytes) > 0) {
    }
    if (quitAction) quitAction();
  });
}

void ShowMessageBox(const std::string& text) {
  if (messageBoxFunction) {
    messageBoxFunction(text);
    return;
  }
  QWidget* parent = Form1Exists() && Form1Window()->isVisible() ? Form1Window() : nullptr;
  QMessageBox box(QMessageBox::NoIcon, "Padwright", QString::fromStdString(text), QMessageBox::Ok,
                  parent);
  box.button(QMessageBox::Ok)->setIcon(QIcon());  // some styles give the button an icon
  box.exec();
  // Back to the window the box was over. Without a window manager the X
  // focus may never have left it, so no focus event would make it active.
  if (parent) {
    parent->activateWindow();
    QApplication::setActiveWindow(parent);
  }
}

void YieldToWindowEvents(bool idle) {
  const bool outer = inIdleYield;
  if (!idle) {
    inIdleYield = false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    inIdleYield = outer;
    sinceYield.start();
    return;
  }
  if (!yieldPace) {
    yieldPace = new QTimer(QCoreApplication::instance());
    yieldPace->setTimerType(Qt::PreciseTimer);
    yieldPace->setInterval(IdleWaitMs);
    yieldPace->start();
  }
  inIdleYield = true;
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  inIdleYield = outer;
  sinceYield.start();
}

void YieldToWindowEventsWhenDue() {
  if (!sinceYield.isValid() || sinceYield.nsecsElapsed() >= DueYieldNs) YieldToWindowEvents();
}

bool InIdleYield() {
  return inIdleYield;
}

void EndProgram(int exitCode) {
  programEnded = true;
  if (Form1Exists()) StopForm1();
  if (endProgramFunction) {
    endProgramFunction(exitCode);
    return;
  }
  std::fflush(nullptr);
  std::_Exit(exitCode);
}

bool ProgramEnded() {
  return programEnded;
}

void SetMessageBoxFunction(MessageBoxFunction show) {
  messageBoxFunction = show;
}
void SetEndProgramFunction(EndProgramFunction end) {
  endProgramFunction = end;
}
void ResetProgramEnded() {
  programEnded = false;
}
