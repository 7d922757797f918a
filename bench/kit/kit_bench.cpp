// One title pass drawn into the back buffer. How the pump waits is measured
// on a real X server by key_latency_bench and by the game's run-bench.
#include <benchmark/benchmark.h>

#include <string>

#include "kit/headless.h"
#include "kit/kit.h"
#include "kit/tests/sjis_text.h"

namespace {

// The title's pass: the snapshot backdrop, opaque, and two labels at 32, type
// 3. With range(0) = 1 two backdrops take turns, so every pass copies the
// whole image (the first pass after a new backdrop); with 0 the same one is
// redrawn, as the title does pass after pass.
void TitlePass(benchmark::State& state) {
  UseHeadlessBackend(true);
  StartKit();
  int backdrops[2];
  for (int i = 0; i < 2; ++i) {
    backdrops[i] = CreateBlankImage(640, 480);
    for (int y = 0; y < 480; y += 16)
      DrawRectangle(0, y, 640, y + 8, MakeColorValue(y / 2, 80 * i, 40), 1);
    CaptureDrawTarget(0, 0, 640, 480, backdrops[i], 1);
  }
  SetDefaultFontSize(32);
  SetDefaultFontThickness(6);
  SetDefaultFontType(3);
  const std::string mode = Sjis("一人　ソリティア風"), ranking = Sjis("ランキング");
  const uint32_t white = MakeColorValue(255, 255, 255), black = MakeColorValue(0, 0, 0);
  const bool alternate = state.range(0) != 0;
  int pass = 0;
  for (auto _ : state) {
    ClearDrawTarget();
    DrawImage(0, 0, backdrops[alternate ? pass++ & 1 : 0], 0);
    DrawTextAt(300, 400, mode.c_str(), white, black);
    DrawTextAt(400, 432, ranking.c_str(), white, black);
    benchmark::ClobberMemory();
  }
  EndKit();
}
BENCHMARK(TitlePass)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
