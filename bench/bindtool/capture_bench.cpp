// The capture loop's cost: CPU use while it waits for input, and the time
// from a key event to its binding. Runs the real tool under Qt's offscreen
// platform.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "bindtool/form.h"
#include "bindtool/platform.h"
#include "bindtool/startup.h"
#include "bindtool/tool_state.h"
#include "bench_common.h"

namespace {

void PostKey(QEvent::Type type, uint32_t xKeycode) {
  PostKeyTo(Form1Window(), type, xKeycode);
}

// Starts the tool in a fresh folder with one pad, calls body from inside the
// running capture loop once a first key was bound, and ends with "キャンセル".
void RunTool(const std::function<void(std::function<void()> finish)>& body) {
  const auto folder = std::filesystem::temp_directory_path() / "padwright-bench";
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  std::filesystem::remove("key.ini");
  SDL_InitSubSystem(SDL_INIT_JOYSTICK);
  const int pad = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 8, 0);
  ResetToolState();
  ResetProgramEnded();
  SetMessageBoxFunction([](const std::string&) {});
  SetEndProgramFunction([](int) {});
  Main();
  Form1Window()->activateWindow();
  QApplication::setActiveWindow(Form1Window());

  bool done = false, started = false;
  QTimer driver;
  driver.setInterval(1);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (started) return;
    if (Key_data[0] != 16) {
      PostKey(QEvent::KeyPress, 24);  // Q, until capture runs and binds it
      return;
    }
    started = true;
    driver.stop();  // its own ticks would wake the loop
    PostKey(QEvent::KeyRelease, 24);
    body([&] {
      done = true;
      Chancel_btn_Click();
    });
  });
  driver.start();
  while (!done)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  DestroyForm1();
  SDL_JoystickDetachVirtual(pad);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  std::filesystem::current_path(folder.parent_path());
  std::filesystem::remove_all(folder);
}

void BM_CpuWhileCapturing(benchmark::State& state) {
  double percent = 0;
  for (auto _ : state) {
    RunTool([&](std::function<void()> finish) {
      auto wall = std::make_shared<QElapsedTimer>();
      wall->start();
      const double cpu0 = CpuSeconds();
      // Nothing happens for two seconds but the loop's own passes.
      QTimer::singleShot(2000, [&percent, wall, cpu0, finish] {
        percent = 100.0 * (CpuSeconds() - cpu0) / (wall->nsecsElapsed() / 1e9);
        finish();
      });
    });
  }
  state.counters["cpu_percent_of_one_core"] = percent;
}
BENCHMARK(BM_CpuWhileCapturing)->Iterations(1)->Unit(benchmark::kMillisecond);

// Key events come from another thread, as the window system's would, at
// moments when the loop is idle. Once the window has the event, a probe event
// re-posts itself at every yield of the loop until the binding is there.
class BindingWatch : public QObject {
 public:
  std::atomic<int> expectedSlot{-1};
  std::atomic<int> expectedCode{0};
  std::atomic<bool> bound{false};
  std::atomic<int64_t> postedAt{0};
  std::vector<double> latencies;

  static int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress && expectedSlot.load() >= 0)
      QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    return false;
  }
  void customEvent(QEvent*) override {
    const int slot = expectedSlot.load();
    if (slot < 0) return;
    if (Key_data[slot] != expectedCode.load()) {
      QCoreApplication::postEvent(this, new QEvent(QEvent::User));
      return;
    }
    latencies.push_back((NowNs() - postedAt.load()) / 1e6);
    expectedSlot = -1;
    bound = true;
  }
};

void BM_KeyEventToBinding(benchmark::State& state) {
  BindingWatch watch;
  for (auto _ : state) {
    std::thread poster;
    RunTool([&](std::function<void()> finish) {
      QCoreApplication::instance()->installEventFilter(&watch);
      QWidget* window = Form1Window();
      poster = std::thread([&watch, window, finish] {
        static const uint32_t keys[2] = {52, 53};  // Z, X
        static const int codes[2] = {44, 45};
        for (int i = 0; i < 200; ++i) {
          std::this_thread::sleep_for(std::chrono::microseconds(3000 + 37 * (i % 50)));
          watch.bound = false;
          watch.expectedCode = codes[i % 2];
          watch.postedAt = BindingWatch::NowNs();
          watch.expectedSlot = (1 + i) % 16;
          QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_unknown,
                                                            Qt::NoModifier, keys[i % 2], 0, 0));
          while (!watch.bound) std::this_thread::sleep_for(std::chrono::microseconds(100));
          QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_unknown,
                                                            Qt::NoModifier, keys[i % 2], 0, 0));
        }
        QMetaObject::invokeMethod(QCoreApplication::instance(), finish, Qt::QueuedConnection);
      });
    });
    poster.join();
  }
  QCoreApplication::instance()->removeEventFilter(&watch);
  std::vector<double> latencies = watch.latencies;
  std::sort(latencies.begin(), latencies.end());
  double sum = 0;
  for (double l : latencies) sum += l;
  state.counters["presses"] = static_cast<double>(latencies.size());
  state.counters["mean_ms"] = latencies.empty() ? 0 : sum / latencies.size();
  state.counters["p99_ms"] = latencies.empty() ? 0 : latencies[latencies.size() * 99 / 100];
  state.counters["max_ms"] = latencies.empty() ? 0 : latencies.back();
}
BENCHMARK(BM_KeyEventToBinding)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
