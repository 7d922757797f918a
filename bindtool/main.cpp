// Padwright: binds keys and joystick inputs to the 16 slots of key.ini.
#include <QApplication>

#include "form.h"
#include "platform.h"
#include "startup.h"
#include "tool_state.h"

int main(int argc, char** argv) {
  // Before the toolkit starts, which takes a while: a quit signal that comes
  // meanwhile is kept and served as soon as the window's loop runs.
  CatchQuitSignals();
  QApplication app(argc, argv);
  ResetToolState();
  // Asked to quit, the tool leaves as its close box makes it: nothing saved.
  OnQuitSignals([] {
    int16_t cancel = 0;
    Form_Unload(cancel);
  });
  Main();
  return app.exec();
}
