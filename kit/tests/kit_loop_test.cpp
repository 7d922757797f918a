// The message pump, waits, the clock and random numbers on the headless backend.
#include <set>
#include <vector>

#include "common/binding.h"
#include "kit/tests/kit_fixture.h"

using KitLoop = HeadlessKit;

TEST_F(KitLoop, ClockAdvancesAsThePumpsAndWaitsWouldWait) {
  EXPECT_EQ(GetMilliseconds(), 0);
  ProcessMessage();  // after a clock read: to the next millisecond
  ProcessMessage();  // no read since: by the pump step
  EXPECT_EQ(GetMilliseconds(), 2);
  HeadlessSetPumpStep(5);
  GetMilliseconds();
  ProcessMessage();
  ProcessMessage();
  EXPECT_EQ(GetMilliseconds(), 8);
  HeadlessSetPumpStep(1);
  EXPECT_EQ(WaitMilliseconds(16), 0);
  ProcessMessage();  // right after a wait: only polls
  EXPECT_EQ(GetMilliseconds(), 24);
}

// The game's loop: read the start, work, spin on the pump until the span has
// passed, then pump once more for the close check. Returns the start times.
std::vector<int> SpinSteps(int steps, int spanMs, int workMs = 3) {
  std::vector<int> starts;
  for (int i = 0; i < steps; ++i) {
    const int start = GetMilliseconds();
    starts.push_back(start);
    if (workMs > 0) WaitMilliseconds(workMs);  // stands for the step's work
    GetMilliseconds();
    while (GetMilliseconds() - start < spanMs)
      if (ProcessMessage() == -1) break;
    ProcessMessage();
  }
  return starts;
}

int PumpsIn(int steps, int spanMs) {
  int pumps = 0;
  for (int i = 0; i < steps; ++i) {
    const int start = GetMilliseconds();
    while (GetMilliseconds() - start < spanMs) {
      ProcessMessage();
      ++pumps;
    }
    ProcessMessage();
    ++pumps;
  }
  return pumps;
}

TEST_F(KitLoop, ASpinOnThePumpLastsItsSpanAndThePumpAfterItAddsNothing) {
  for (int workMs : {0, 3}) {
    SCOPED_TRACE(workMs);
    const std::vector<int> starts = SpinSteps(40, 66, workMs);
    // The first step teaches the kit the loop's span; from the second on
    // every step lasts exactly 66 ms, so 15 steps take 990 ms.
    EXPECT_LE(starts[1] - starts[0], 67);
    for (size_t i = 2; i < starts.size(); ++i) EXPECT_EQ(starts[i] - starts[i - 1], 66) << i;
    EXPECT_EQ(starts[17] - starts[2], 990);
  }
}

TEST_F(KitLoop, ASpinWaitsInOneGoOnceTheKitKnowsItsSpan) {
  PumpsIn(2, 66);
  // One pump that waits to the end of the step and one that only polls; a
  // pump that slept 1 ms at a time would take 67 per step.
  EXPECT_LE(PumpsIn(60, 66), 60 * 2 + 66);
}

TEST_F(KitLoop, AKeyPressedDuringASpinReachesTheNextRead) {
  SpinSteps(3, 66);
  const int start = GetMilliseconds();
  HeadlessKey(static_cast<uint32_t>(start + 30), 44, true);
  int seenAfter = -1;
  while (GetMilliseconds() - start < 66) {
    ProcessMessage();
    if (seenAfter < 0 && IsKeyDown(44) == 1) seenAfter = GetMilliseconds() - start;
  }
  EXPECT_EQ(seenAfter, 30);  // the wait ends with the press
}

TEST_F(KitLoop, ASpinThatChangesItsSpanIsNeverCutShortAndSoonFollowed) {
  SpinSteps(5, 66);
  // Longer: each step lasts its new span (once a millisecond more while the
  // kit learns it).
  std::vector<int> starts = SpinSteps(6, 100);
  for (size_t i = 1; i < starts.size(); ++i) {
    EXPECT_GE(starts[i] - starts[i - 1], 100);
    EXPECT_LE(starts[i] - starts[i - 1], 101);
  }
  // Shorter: noticed within the spins the kit checks every millisecond in.
  starts = SpinSteps(200, 40);
  for (size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i] - starts[i - 1], 40);
  for (size_t i = 150; i < starts.size(); ++i) EXPECT_EQ(starts[i] - starts[i - 1], 40) << i;
}

TEST_F(KitLoop, ProcessMessageFailsOnEveryCallAfterTheWindowCloses) {
  HeadlessCloseWindow(5);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ProcessMessage(), 0);
  EXPECT_EQ(ProcessMessage(), -1);  // the pump at 5 ms sees the close
  for (int i = 0; i < 10; ++i) EXPECT_EQ(ProcessMessage(), -1);
  EXPECT_EQ(WaitMilliseconds(100), -1);
  EXPECT_EQ(GetMilliseconds(), 5);  // no wait after the close
}

TEST_F(KitLoop, WaitReturnsEarlyAtTheClose) {
  HeadlessCloseWindow(700);
  EXPECT_EQ(WaitMilliseconds(1500), -1);
  EXPECT_EQ(GetMilliseconds(), 700);
}

TEST_F(KitLoop, ScriptedKeysChangeTheKeyStateAtTheirTime) {
  HeadlessKey(3, KitEscapeScanCode, true);
  HeadlessKey(10, KitEscapeScanCode, false);
  HeadlessKey(10, 200, true);
  WaitMilliseconds(2);
  EXPECT_EQ(IsKeyDown(KitEscapeScanCode), 0);
  ProcessMessage();  // right after the wait: polls at 2 ms
  EXPECT_EQ(IsKeyDown(KitEscapeScanCode), 0);
  ProcessMessage();
  EXPECT_EQ(IsKeyDown(KitEscapeScanCode), 1);
  WaitMilliseconds(7);
  char states[256];
  GetKeyStates(states);
  EXPECT_EQ(states[KitEscapeScanCode], 0);
  EXPECT_EQ(states[200], 1);
  int down = 0;
  for (char s : states) down += s;
  EXPECT_EQ(down, 1);
  EXPECT_EQ(IsKeyDown(-1), 0);
  EXPECT_EQ(IsKeyDown(256), 0);
}

TEST_F(KitLoop, ScriptedPadsHoldTheirBitsFromThenOn) {
  HeadlessPad(2, 1, PadLeft | (1u << 4));
  EXPECT_EQ(GetPadBits(1), 0u);
  WaitMilliseconds(5);
  EXPECT_EQ(GetPadBits(1), PadLeft | (1u << 4));
  for (int pad : {0, 2, 10, -1}) EXPECT_EQ(GetPadBits(pad), 0u) << pad;
}

TEST_F(KitLoop, EndProgramThrowsWithTheExitCode) {
  try {
    EndProgram(3);
    FAIL();
  } catch (const KitProgramEnd& end) {
    EXPECT_EQ(end.exitCode, 3);
  }
}

TEST_F(KitLoop, EndKitTwiceIsSafeAndStopsThePump) {
  EXPECT_EQ(EndKit(), 0);
  EXPECT_EQ(EndKit(), 0);
  EXPECT_EQ(ProcessMessage(), -1);
  EXPECT_EQ(StartKit(), 0);  // and the kit starts again
  EXPECT_EQ(ProcessMessage(), 0);
}

TEST_F(KitLoop, RandomUpToStaysInRangeAndReachesBothEnds) {
  EXPECT_EQ(RandomUpTo(-1), 0);
  EXPECT_EQ(RandomUpTo(-100), 0);
  EXPECT_EQ(RandomUpTo(0), 0);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int v = RandomUpTo(10);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 10);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 11u);
  const int big = RandomUpTo(0x7FFFFFFF);
  EXPECT_GE(big, 0);
}

TEST_F(KitLoop, SameSeedSameNumbers) {
  HeadlessSetRandomSeed(42);
  int first[8];
  for (int& v : first) v = RandomUpTo(1000);
  HeadlessSetRandomSeed(42);
  for (int v : first) EXPECT_EQ(RandomUpTo(1000), v);
}

TEST_F(KitLoop, EndKitGoesBackToTheStartDirectory) {
  std::filesystem::create_directory(folder + "/elsewhere");
  std::filesystem::current_path(folder + "/elsewhere");
  EndKit();
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder));
}

TEST_F(KitLoop, QuickTapReadsAsDownOnce) {
  HeadlessKey(3, KitEscapeScanCode, true);
  HeadlessKey(3, KitEscapeScanCode, false);
  HeadlessKey(4, 44, true);
  HeadlessKey(6, 44, false);
  WaitMilliseconds(16);  // both taps happen inside the wait
  EXPECT_EQ(IsKeyDown(KitEscapeScanCode), 1);
  EXPECT_EQ(IsKeyDown(KitEscapeScanCode), 0);
  char states[256];
  GetKeyStates(states);  // a read of every key
  EXPECT_EQ(states[44], 1);
  GetKeyStates(states);
  EXPECT_EQ(states[44], 0);
  // A key held across reads goes up with its release.
  HeadlessKey(20, 45, true);
  HeadlessKey(30, 45, false);
  WaitMilliseconds(5);
  EXPECT_EQ(IsKeyDown(45), 1);
  WaitMilliseconds(10);
  EXPECT_EQ(IsKeyDown(45), 0);
}
