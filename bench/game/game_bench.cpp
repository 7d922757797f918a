// The game's drawing cost: a busy screen and a title pass on the headless kit,
// and the busy screen on the real window. The program's CPU use, pace and
// start-up are measured by run-bench on the program itself.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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

bool StartGameKit(bool headless) {
  ResetGameState();
  UseHeadlessBackend(headless);
  if (headless) HeadlessKeepFrames(1);
  if (StartKit() != 0) return false;
  SetDrawTarget(KitBackBuffer);
  LoadKeyBindings("Key.ini");
  LoadRanking();
  snapshotImage = CreateBlankImage(KitScreenWidth, KitScreenHeight);
  LoadImages();
  return true;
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

// The same busy screen drawn into the real window (SDL on the X server in
// DISPLAY). Each frame shows a new score, so every present reaches the
// window; with a cold cache every text is rendered anew, as at a game's
// first frame.
bool StartGameKitOnX11(benchmark::State& state) {
  if (!StartGameKit(false)) {
    state.SkipWithError("no X server: the SDL backend did not start");
    return false;
  }
  return true;
}

void DrawGameScreenOnX11(benchmark::State& state, bool coldTexts) {
  RunFolder run;
  if (!StartGameKitOnX11(state)) return;
  FillBusyVersusGame();
  DrawGameScreen();
  for (auto _ : state) {
    players[0].score = static_cast<int32_t>(players[0].score + 1);
    if (coldTexts) ForgetRenderedTexts();
    benchmark::DoNotOptimize(DrawGameScreen());
  }
  EndKit();
}

void BM_DrawGameScreenColdPresentX11(benchmark::State& state) {
  DrawGameScreenOnX11(state, true);
}
BENCHMARK(BM_DrawGameScreenColdPresentX11)->Unit(benchmark::kMicrosecond);

void BM_DrawGameScreenWarmPresentX11(benchmark::State& state) {
  DrawGameScreenOnX11(state, false);
}
BENCHMARK(BM_DrawGameScreenWarmPresentX11)->Unit(benchmark::kMicrosecond);

// The floor of the two above: a new full-screen picture presented alone.
void BM_PresentFrameX11(benchmark::State& state) {
  RunFolder run;
  if (!StartGameKitOnX11(state)) return;
  int frame = 0;
  for (auto _ : state) {
    DrawRectangle(0, 0, KitScreenWidth, KitScreenHeight, MakeColorValue(0, ++frame & 127, 0), 1);
    benchmark::DoNotOptimize(CopyFrame());
  }
  EndKit();
}
BENCHMARK(BM_PresentFrameX11)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
