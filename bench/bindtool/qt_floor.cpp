// The floor for the capture loop's CPU: the cheapest Qt 6 program that shows
// a window of the tool's size with the same kinds of controls and, like the
// capture loop, yields to window events with a wait bounded by a 5 ms timer.
// Prints "cpu_percent <value>" over the given number of seconds.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

#include "bench_common.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SECONDS\n", argv[0]);
    return 2;
  }
  const double seconds = std::atof(argv[1]);
  QApplication app(argc, argv);
  QWidget window;
  window.setFixedSize(509, 307);
  QLabel label("found_pad", &window);
  label.setGeometry(5, 248, 269, 55);
  QPushButton button("OK", &window);
  button.setGeometry(341, 275, 73, 25);
  window.show();
  window.activateWindow();

  QTimer pace;
  pace.setTimerType(Qt::PreciseTimer);
  pace.setInterval(5);
  pace.start();
  QElapsedTimer warmUp;
  warmUp.start();
  while (warmUp.elapsed() < 1500)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  const double cpu0 = CpuSeconds();
  QElapsedTimer wall;
  wall.start();
  while (wall.elapsed() < seconds * 1000)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  std::printf("cpu_percent %.3f\n", 100.0 * (CpuSeconds() - cpu0) / (wall.nsecsElapsed() / 1e9));
  return 0;
}
