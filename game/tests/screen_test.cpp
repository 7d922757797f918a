// The game screen's layout and the countdown over the first frame.
#include "game/images.h"
#include "game/loop.h"
#include "game/screen.h"
#include "game/state.h"
#include "game/tests/game_fixture.h"
#include "kit/kit.h"

namespace {

constexpr uint32_t Green = 0x007F00;
constexpr uint32_t BaseGrey = 0x646464;
constexpr uint32_t MountainRed = 0xC80000;
constexpr uint32_t CardYellow = 0xC8C800;
constexpr uint32_t IconBlue = 0x0000C8;

class ScreenTest : public GameFolderTest {
 protected:
  void StartWithFixtureArt(uint8_t two) {
    WriteFixtureArt();
    ASSERT_EQ(StartKit(), 0);
    LoadImages();
    twoPlayers = two;
    variant = two ? Endless : Solitaire;
    SetUpNewGame();
    for (int p = 0; p < PlayerCount; ++p) {
      for (int slot = 0; slot < HandSlots; ++slot) hands[p][slot] = Empty;
      boards[p][1][1].type = Mountain;
    }
    SetDefaultFontSize(16);
    SetDefaultFontType(0);
  }
};

TEST_F(ScreenTest, OnePlayerFieldIsCentredAndTheHandStartsAt152) {
  StartWithFixtureArt(0);
  hands[0][0] = Mountain;
  players[0].handLast = 3;
  DrawGameScreen();
  const HeadlessFrame& frame = HeadlessLastFrame();
  EXPECT_EQ(PixelAt(frame, 5, 470), Green);
  EXPECT_EQ(PixelAt(frame, 320, 190), MountainRed);  // cell (1, 1) at (288, 182)
  EXPECT_EQ(PixelAt(frame, 320, 318), BaseGrey);     // cell (5, 5) at (288, 310)
  EXPECT_EQ(PixelAt(frame, 192, 262), BaseGrey);     // cell (5, 1) at (160, 246)
  EXPECT_EQ(PixelAt(frame, 174, 432), CardYellow);   // slot 0 at x 152
  EXPECT_EQ(PixelAt(frame, 309, 432), CardYellow);   // empty slot 3 shows the card back at x 287
  EXPECT_EQ(PixelAt(frame, 354, 432), Green);        // slot 4 lies past handLast
  EXPECT_EQ(PixelAt(frame, 319, 50), Green);         // no divider
  SaveShot(frame, "screen-one-player-fixture.png");
}

TEST_F(ScreenTest, VersusHalvesDividerShopQueueAndEffects) {
  StartWithFixtureArt(1);
  players[0].shopOpen = 1;
  players[0].itemSel = cut_wat;
  itemQueues[0][0] = {1, cut_wat + 1, 150};
  itemQueues[1][1] = {1, cut_wat + 1, 150};
  players[1].cutWaterTimer = 10;
  DrawGameScreen();
  const HeadlessFrame& frame = HeadlessLastFrame();
  EXPECT_EQ(PixelAt(frame, 5, 470), Green);
  EXPECT_EQ(PixelAt(frame, 160, 190), MountainRed);  // player 1's cell (1, 1) at (128, 182)
  EXPECT_EQ(PixelAt(frame, 480, 190), MountainRed);  // player 2's at (448, 182)
  EXPECT_EQ(PixelAt(frame, 319, 50), 0u);            // the divider
  EXPECT_EQ(PixelAt(frame, 300, 50), Green);
  EXPECT_EQ(PixelAt(frame, 282, 352), 0xFFFFFFu);  // player 1's shop box
  EXPECT_EQ(PixelAt(frame, 300, 370), IconBlue);   // with the icon of its itemSel
  EXPECT_EQ(PixelAt(frame, 602, 352), Green);      // player 2's shop is closed
  EXPECT_EQ(PixelAt(frame, 304, 40), IconBlue);    // player 1's queue entry 0 at x 288
  EXPECT_EQ(PixelAt(frame, 368, 40), IconBlue);    // player 2's entry 1 at x 352
  EXPECT_EQ(PixelAt(frame, 336, 40), Green);       // a gap where player 2's entry 0 is empty
  EXPECT_EQ(PixelAt(frame, 432, 8), IconBlue);     // player 2's running cut_wat at x 416
  EXPECT_EQ(PixelAt(frame, 80, 8), Green);         // player 1 has none
  EXPECT_EQ(currentPlayer, 1);                     // the screen walked both players
  SaveShot(frame, "screen-versus-fixture.png");
}

TEST_F(ScreenTest, CountdownStandsOverTheFirstFrameAndTheFirstStepIsStepTwo) {
  UseBuiltArt();
  StartLikeTheProgram();
  variant = Solitaire;
  // Give up in the first step, so that the game ends right after the countdown.
  PressKey(2900, KeyC, 300);
  endResult = NoEndResult;
  RunGameSession();
  EXPECT_EQ(stepCounter, 2);
  EXPECT_EQ(endResult, NoEndResult);  // no end screen
  EXPECT_LT(HeadlessNow(), 3200u);
  ASSERT_EQ(HeadlessFrameCount(),
            5u);  // the set-up's frame, the countdown's two, "よーい", "始め！"
  const HeadlessFrame& first = HeadlessFrameAt(2);
  const HeadlessFrame& ready = HeadlessFrameAt(3);
  const HeadlessFrame& go = HeadlessFrameAt(4);
  EXPECT_EQ(ready.atMs, first.atMs);
  EXPECT_EQ(go.atMs - ready.atMs, 1500u);
  // Both texts lie in the band from (160, 120), over the first frame.
  int changedOutside = 0;
  for (int y = 0; y < KitScreenHeight; ++y)
    for (int x = 0; x < KitScreenWidth; ++x) {
      const bool inBand = x >= 150 && y >= 110 && y < 290;
      if (inBand) continue;
      changedOutside += PixelAt(ready, x, y) != PixelAt(first, x, y);
      changedOutside += PixelAt(go, x, y) != PixelAt(first, x, y);
    }
  EXPECT_EQ(changedOutside, 0);
  EXPECT_GT(CountWhite(ready, 160, 120, 640, 290), 2000);
  EXPECT_GT(CountWhite(go, 160, 120, 640, 290), 2000);
  // "始め！" replaces "よーい" without a trace: the frame is the first frame,
  // which the countdown kept in the snapshot, with only the new text over it.
  DrawImage(0, 0, snapshotImage, 0);
  SetDefaultFontSize(128);
  SetDefaultFontThickness(9);
  SetDefaultFontType(3);
  DrawTextAt(160, 120, "始め！", MakeColorValue(255, 255, 255), MakeColorValue(0, 255, 0));
  const std::vector<uint32_t> expected = HeadlessBackBuffer();
  int different = 0;
  for (int y = 0; y < KitScreenHeight; ++y)
    for (int x = 0; x < KitScreenWidth; ++x)
      different += PixelAt(expected, x, y) != PixelAt(go, x, y);
  EXPECT_EQ(different, 0);
  SaveShot(ready, "countdown-ready.png");
  SaveShot(go, "countdown-go.png");
}

}  // namespace
