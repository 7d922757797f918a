#include "platform.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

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

}  // namespace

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
  if (!idle) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return;
  }
  if (!yieldPace) {
    yieldPace = new QTimer(QCoreApplication::instance());
    yieldPace->setTimerType(Qt::PreciseTimer);
    yieldPace->setInterval(IdleWaitMs);
    yieldPace->start();
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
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
