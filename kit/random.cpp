// Uniform random integers from one MT19937, seeded from the clock at StartKit.
#include <chrono>
#include <random>

#include "kit/headless.h"
#include "kit/internal.h"
#include "kit/kit.h"

namespace {

std::mt19937 generator;

}  // namespace

void SeedRandom(uint32_t seed) {
  generator.seed(seed);
}

// The host's monotonic milliseconds: differs from run to run, as a clock
// counting since boot does.
uint32_t WallClockSeed() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  const auto wall = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() ^
                               std::chrono::duration_cast<std::chrono::microseconds>(wall).count());
}

int RandomUpTo(int n) {
  if (n <= 0) return 0;
  // Scale one 32-bit draw onto 0..n: the same numbers on every standard library.
  const uint64_t range = static_cast<uint64_t>(n) + 1;
  return static_cast<int>((static_cast<uint64_t>(generator()) * range) >> 32);
}

void HeadlessSetRandomSeed(uint32_t seed) {
  SeedRandom(seed);
}
