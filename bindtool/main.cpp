// Padwright: binds keys and joystick inputs to the 16 slots of key.ini.
#include <QApplication>

#include "startup.h"
#include "tool_state.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ResetToolState();
  Main();
  return app.exec();
}
