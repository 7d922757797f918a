// The game's drawing cost, its step pace, its CPU use and its start-up time.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "game/bindings.h"
#include "game/images.h"
#include "game/loop.h"
#include "game/ranking.h"
#include "game/screen.h"
#include "game/state.h"
#include "game/title.h"
#include "kit/headless.h"
#include "kit/kit.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A run folder of its own: the built art, key.ini with the tool's defaults.
struct RunFolder {
  fs::path previous = fs::current_path();
  fs::path folder;
  RunFolder() {
    folder = fs::temp_directory_path() / ("veltrane-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::current_path(folder);
    const fs::path art = fs::path(VELTRANE_RUN_DIR) / "system";
    if (fs::exists(art) && !fs::exists("system")) fs::create_directory_symlink(art, "system");
    const unsigned char keys[32] = {0xC8, 0,    0xD0, 0,    0xCB, 0,    0xCD, 0,
                                    0x2C, 0,    0x2D, 0,    0x2E, 0,    0x2F, 0,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::ofstream("key.ini", std::ios::binary)
        .write(reinterpret_cast<const char*>(keys), sizeof keys);
  }
  ~RunFolder() {
    fs::current_path(previous);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

void StartGameKit(bool headless) {
  ResetGameState();
  UseHeadlessBackend(headless);
  if (headless) HeadlessKeepFrames(1);
  StartKit();
  SetDrawTarget(KitBackBuffer);
  LoadKeyBindings("Key.ini");
  LoadRanking();
  snapshotImage = CreateBlankImage(KitScreenWidth, KitScreenHeight);
  LoadImages();
}

// A versus game at its busiest: full fields with calamities, open shops,
// full queues and every effect running.
void FillBusyVersusGame() {
  twoPlayers = 1;
  variant = Endless;
  SetUpNewGame();
  for (int p = 0; p < PlayerCount; ++p) {
    for (int row = 1; row <= 5; ++row)
      for (int col = 1; col <= 5; ++col)
        boards[p][row][col].type =
            static_cast<int16_t>((row + col) % 3 == 0 ? 107 : (row * 5 + col) % 11);
    PlayerState& r = players[p];
    r.shopOpen = 1;
    r.placing = 1;
    r.canPlay = static_cast<uint8_t>(p);
    r.itemSel = static_cast<int16_t>(3 + p);
    r.prevCard = Forest;
    r.score = 1234;
    r.chain = 7;
    r.cutMountainTimer = r.cutWaterTimer = r.cutWoodTimer = r.cutDisasterTimer = r.stopTimer = 100;
    for (int i = 0; i < QueueEntries; ++i)
      itemQueues[p][i] = {1, static_cast<int16_t>(i + 1 + p), 50};
  }
  SetDefaultFontSize(16);
  SetDefaultFontThickness(6);
  SetDefaultFontType(0);
}

void BM_DrawGameScreenVersusBusy(benchmark::State& state) {
  RunFolder run;
  StartGameKit(true);
  FillBusyVersusGame();
  for (auto _ : state) benchmark::DoNotOptimize(DrawGameScreen());
  EndKit();
}
BENCHMARK(BM_DrawGameScreenVersusBusy)->Unit(benchmark::kMicrosecond);

void BM_TitlePassIntoBackBuffer(benchmark::State& state) {
  RunFolder run;
  StartGameKit(true);
  BuildTitleBackdrop();
  players[0].handCursor = 1;  // the mode label and the ranking choice
  for (auto _ : state) DrawTitleFrame();
  EndKit();
}
BENCHMARK(BM_TitlePassIntoBackBuffer)->Unit(benchmark::kMicrosecond);

void PushQuit() {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Measures CPU over wall time from settleMs to settleMs + measureMs of what
// runs on the main thread, then closes the window.
struct CpuMeter {
  double cpuPercent = 0;
  std::thread thread;
  CpuMeter(int settleMs, int measureMs) {
    thread = std::thread([this, settleMs, measureMs] {
      std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
      const double cpu0 = CpuSeconds();
      const auto wall0 = Clock::now();
      std::this_thread::sleep_for(std::chrono::milliseconds(measureMs));
      const double cpu = CpuSeconds() - cpu0;
      const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
      cpuPercent = 100.0 * cpu / wall;
      PushQuit();
    });
  }
  ~CpuMeter() {
    if (thread.joinable()) thread.join();
  }
};

void BM_TitleLoopCpuSdl(benchmark::State& state) {
  RunFolder run;
  for (auto _ : state) {
    StartGameKit(false);
    CpuMeter meter(500, 3000);
    RunTitleScreen();
    meter.thread.join();
    EndKit();
    state.counters["cpu_percent"] = meter.cpuPercent;
  }
}
BENCHMARK(BM_TitleLoopCpuSdl)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GameLeftRunningCpuSdl(benchmark::State& state) {
  RunFolder run;
  for (auto _ : state) {
    StartGameKit(false);
    variant = Endless;
    CpuMeter meter(3500, 4000);  // after the countdown
    RunGameSession();
    meter.thread.join();
    EndKit();
    state.counters["cpu_percent"] = meter.cpuPercent;
  }
}
BENCHMARK(BM_GameLeftRunningCpuSdl)->Iterations(1)->Unit(benchmark::kMillisecond);

std::vector<Clock::time_point> stepStarts;
constexpr size_t MeasuredSteps = 150;
void RecordStep() {
  stepStarts.push_back(Clock::now());
  if (stepStarts.size() == MeasuredSteps + 1) PushQuit();
}

void BM_GameStepLengthSdl(benchmark::State& state) {
  RunFolder run;
  for (auto _ : state) {
    StartGameKit(false);
    variant = Endless;
    stepStarts.clear();
    gameStepObserver = RecordStep;
    RunGameSession();
    gameStepObserver = nullptr;
    EndKit();
    double longest = 0;
    for (size_t i = 1; i < stepStarts.size(); ++i)
      longest = std::max(
          longest,
          std::chrono::duration<double, std::milli>(stepStarts[i] - stepStarts[i - 1]).count());
    const double total =
        std::chrono::duration<double, std::milli>(stepStarts.back() - stepStarts.front()).count();
    state.counters["steps"] = static_cast<double>(stepStarts.size() - 1);
    state.counters["mean_step_ms"] = total / static_cast<double>(stepStarts.size() - 1);
    state.counters["longest_step_ms"] = longest;
  }
}
BENCHMARK(BM_GameStepLengthSdl)->Iterations(1)->Unit(benchmark::kMillisecond);

// From fork to exit of the program that ends after its first title pass.
void BM_StartToFirstTitleFrame(benchmark::State& state) {
  RunFolder run;
  std::vector<double> runs;
  for (auto _ : state) {
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
      execl(STARTUP_PROBE, STARTUP_PROBE, static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    runs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the probe failed");
  }
  state.counters["longest_ms"] = *std::max_element(runs.begin(), runs.end());
}
BENCHMARK(BM_StartToFirstTitleFrame)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
