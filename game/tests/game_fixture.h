// Helpers for the screen and whole-game tests: a temporary run folder with its
// key.ini, small fixture bitmaps, frame probes, and a bot that plays a game
// through scripted keys on the kit's headless backend.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/headless.h"

// DirectInput scan codes of the default bindings (player 1) and a few others.
enum ScanCode : int {
  KeyEscape = 1,
  KeyEnter = 28,
  KeyZ = 44,  // ButtonA
  KeyX = 45,  // ButtonB
  KeyC = 46,  // ButtonC
  KeyV = 47,  // ButtonD
  KeyUp = 200,
  KeyDown = 208,
  KeyLeft = 203,
  KeyRight = 205,
};

// Player 2's keys in the test key.ini: I K J L for the directions, 1 2 3 4 for the buttons.
struct PlayerKeys {
  int up, down, left, right, a, b, c, d;
};
extern const PlayerKeys PlayerOneKeys;
extern const PlayerKeys PlayerTwoKeys;

// A key pressed at atMs and released holdMs later (virtual time).
void PressKey(uint32_t atMs, int scanCode, uint32_t holdMs = 100);

uint32_t PixelAt(const HeadlessFrame& frame, int x, int y);
uint32_t PixelAt(const std::vector<uint32_t>& pixels, int x, int y);
// Pure white pixels inside [x0, x1) x [y0, y1).
int CountWhite(const HeadlessFrame& frame, int x0, int y0, int x1, int y1);
// The largest x of a pure white pixel in the band, or -1.
int RightmostWhite(const HeadlessFrame& frame, int x0, int y0, int x1, int y1);
// Saves the frame under /tmp/veltrane-shots/.
void SaveShot(const HeadlessFrame& frame, const std::string& name);

// The random seed StartLikeTheProgram gives the kit.
extern uint32_t gameTestSeed;

// Runs the whole program, which must end through EndProgram; its exit code.
int RunProgramExpectingEnd();

std::vector<uint8_t> ReadFileBytes(const char* path);
// Writes rank.vlt as an earlier run would have left it: scores 100 - 10 i,
// times 90 + 30 i seconds, every name "OLD".
void WriteEarlierRanking();

// Every test runs in a new folder of its own, with key.ini (player 1 with the
// binding tool's defaults, player 2 with PlayerTwoKeys) and the headless kit.
class GameFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The art that the build drew into the run folder, when there is any.
  bool UseBuiltArt();
  // Small solid bitmaps: base tile grey, Mountain tile red, card back and the
  // Mountain card yellow, the cut_wat icon blue. Everything else is missing.
  void WriteFixtureArt();
  // StartKit as the program does, without the title.
  void StartLikeTheProgram();

  std::string folder_;
  std::string previousFolder_;
};

// The bot: plays its player's moves from the present callback by pressing keys.
struct BotPlan {
  int player = 0;
  bool discardWhenStuck = false;  // Endless: ButtonD when no card can be played
  int giveUpAfterStuckFrames =
      0;                 // Solitaire: ButtonC after that many frames without a move (0: never)
  int buyItem = -1;      // versus: the ShopItem to buy once affordable
  int buyCount = 0;      // how many to buy
  int maxMoves = -1;     // cards to play before the bot idles (-1: no limit)
  std::string nameUtf8;  // typed at the new-record prompt
};
struct BotReport {
  int moves = 0;
  int purchases = 0;
  bool namePrompted = false;
  bool sawItemQueued = false;
  bool sawEffectRunning = false;  // the opponent's cut timer of the bought item ran
  bool sawEffectIcon = false;     // and its icon was on the screen
};
constexpr int32_t NoEndResult = INT32_MIN;
void StartBot(const std::vector<BotPlan>& plans);  // also sets endResult := NoEndResult
void StopBot();
// Saves every n-th present from now on as PREFIX-NN.png, at most maxShots.
void BotSaveShots(const std::string& prefix, int everyPresents, int maxShots);
const BotReport& BotReportOf(int player);
