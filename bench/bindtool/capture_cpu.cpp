// CPU that the real tool spends while it captures and nobody presses
// anything: the window on the X server in $DISPLAY, the given number of
// virtual pads, the capture loop running. Prints "cpu_percent <value>", the
// share of one core over the given number of seconds.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bindtool/form.h"
#include "bindtool/platform.h"
#include "bindtool/startup.h"
#include "bindtool/tool_state.h"
#include "dinput/dinput.h"
#include "bench_common.h"

namespace {

void PostKey(QEvent::Type type, uint32_t xKeycode) {
  PostKeyTo(Form1Window(), type, xKeycode);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PADS SECONDS\n", argv[0]);
    return 2;
  }
  const int pads = std::atoi(argv[1]);
  const double seconds = std::atof(argv[2]);
  QApplication app(argc, argv);
  char folder[] = "/tmp/padwright-cpu-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  std::filesystem::current_path(folder);
  SDL_InitSubSystem(SDL_INIT_JOYSTICK);
  for (int p = 0; p < pads; ++p)
    SDL_JoystickOpen(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 8, 0));
  SetMessageBoxFunction([](const std::string&) {});  // no key.ini yet
  ResetToolState();
  // In the foreground from the set-up on, so that no pad waits for the
  // recovery timer before capture runs.
  ShowForm1();
  Form1Window()->activateWindow();
  QElapsedTimer activation;
  activation.start();
  while (!Form1Window()->isActiveWindow() && activation.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
  Main();

  // Q is bound once capture runs; from then on nothing but the loop is busy.
  QTimer probe;
  probe.setInterval(20);
  double cpu0 = 0;
  uint64_t updates0 = 0;
  QElapsedTimer wall;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (Key_data[0] != 16) {
      if (!Form1Window()->isActiveWindow()) Form1Window()->activateWindow();
      PostKey(QEvent::KeyPress, 24);
      return;
    }
    probe.stop();
    PostKey(QEvent::KeyRelease, 24);
    QTimer::singleShot(500, [&] {
      cpu0 = CpuSeconds();
      updates0 = DiJoystickUpdateCount();
      wall.start();
      QTimer::singleShot(static_cast<int>(seconds * 1000), [&] {
        const double percent = 100.0 * (CpuSeconds() - cpu0) / (wall.nsecsElapsed() / 1e9);
        std::printf("passes_per_second %.0f\n",
                    (DiJoystickUpdateCount() - updates0) / (wall.nsecsElapsed() / 1e9));
        std::printf("cpu_percent %.3f\n", percent);
        std::fflush(stdout);
        std::filesystem::current_path("/");
        std::filesystem::remove_all(folder);
        Chancel_btn_Click();
      });
    });
  });
  probe.start();
  return app.exec();
}
