#include "platform.h"

#include <QCoreApplication>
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

// A 1 ms timer bounds every wait for events in YieldToWindowEvents.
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
}

void YieldToWindowEvents() {
  if (!yieldPace) {
    yieldPace = new QTimer(QCoreApplication::instance());
    yieldPace->setTimerType(Qt::PreciseTimer);
    yieldPace->setInterval(1);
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
