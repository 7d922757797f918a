// The start-up and the title screen, run as the program runs them.
#include <filesystem>
#include <vector>

#include "game/state.h"
#include "game/tests/game_fixture.h"
#include "game/title.h"
#include "kit/kit.h"

namespace {

int LeftmostWhite(const HeadlessFrame& frame, int x0, int y0, int x1, int y1) {
  for (int x = x0; x < x1; ++x)
    for (int y = y0; y < y1; ++y)
      if (PixelAt(frame, x, y) == 0xFFFFFF) return x;
  return -1;
}

// The mode after each present, and where the label band's white begins and ends.
struct PassRecord {
  uint8_t twoPlayers, variant;
  int labelLeft, labelRight;
  bool rankingShown;
};
std::vector<PassRecord> passes;
void RecordPass(const HeadlessFrame& frame) {
  passes.push_back({twoPlayers, variant, LeftmostWhite(frame, 0, 400, 640, 432),
                    RightmostWhite(frame, 0, 400, 640, 432),
                    CountWhite(frame, 0, 432, 640, 480) > 0});
}

class TitleTest : public GameFolderTest {};

TEST_F(TitleTest, StartsOnTheSolitaireLabelAndEscapeEndsWithCodeZero) {
  HeadlessKey(300, KeyEscape, true);
  EXPECT_EQ(RunProgramExpectingEnd(), 0);
  const HeadlessFrame& last = HeadlessLastFrame();
  // "一人　ソリティア風" is nine characters of 32 pixels from x 300; no "ランキング" below it.
  EXPECT_EQ(LeftmostWhite(last, 0, 400, 640, 432) / 10, 30);
  EXPECT_GT(RightmostWhite(last, 0, 400, 640, 432), 570);
  EXPECT_EQ(CountWhite(last, 0, 432, 640, 480), 0);
  // rank.vlt was missing, so start-up wrote the default ranking: 3000 first, 6:00 tenth.
  const std::vector<uint8_t> rank = ReadFileBytes("rank.vlt");
  ASSERT_EQ(rank.size(), static_cast<size_t>(RankingFileSize));
  EXPECT_EQ(rank[0] | rank[1] << 8, 3000) << "rank.vlt was created without the default ranking";
  EXPECT_EQ(rank[58] | rank[59] << 8, 360) << "rank.vlt was created without the default ranking";
  SaveShot(last, "title-solitaire.png");
}

TEST_F(TitleTest, HeldUpCyclesTheModesOncePerTwentyPasses) {
  UseBuiltArt();
  passes.clear();
  HeadlessOnPresent(RecordPass);
  HeadlessKey(100, KeyUp, true);
  HeadlessKey(1000, KeyUp, false);
  HeadlessKey(1200, KeyEscape, true);
  EXPECT_EQ(RunProgramExpectingEnd(), 0);

  // Index of each present at which the mode differs from the one before.
  // (Versus is twoPlayers 1 whatever the variant says until the next pass forces Endless.)
  auto mode = [](const PassRecord& pass) { return pass.twoPlayers ? 2 : pass.variant; };
  std::vector<size_t> changes;
  for (size_t i = 1; i < passes.size(); ++i)
    if (mode(passes[i]) != mode(passes[i - 1])) changes.push_back(i);
  ASSERT_GE(changes.size(), 3u);
  // Solitaire -> Versus -> Endless -> Solitaire, twenty passes apart.
  EXPECT_EQ(mode(passes[changes[0]]), 2);
  EXPECT_EQ(mode(passes[changes[1]]), Endless);
  EXPECT_EQ(mode(passes[changes[2]]), Solitaire);
  EXPECT_EQ(changes[1] - changes[0], 20u);
  EXPECT_EQ(changes[2] - changes[1], 20u);
  // A change shows from the next pass on: "二人対戦" at x 400, "一人　とこぬゆ風" ends short of the
  // Solitaire label.
  EXPECT_EQ(passes[changes[0] + 1].labelLeft / 10, 40);
  EXPECT_EQ(passes[changes[1] + 1].labelLeft / 10, 30);
  EXPECT_LT(passes[changes[1] + 1].labelRight, 565);
}

TEST_F(TitleTest, RightShowsTheRankingChoiceAndAModeChangeClearsIt) {
  passes.clear();
  HeadlessOnPresent(RecordPass);
  PressKey(100, KeyRight);
  PressKey(400, KeyDown);
  HeadlessKey(700, KeyEscape, true);
  EXPECT_EQ(RunProgramExpectingEnd(), 0);
  bool shownBeforeDown = false;
  for (const PassRecord& pass : passes)
    shownBeforeDown |= pass.rankingShown && pass.variant == Solitaire;
  EXPECT_TRUE(shownBeforeDown);
  EXPECT_EQ(variant, Endless);
  EXPECT_FALSE(passes.back().rankingShown);
  EXPECT_EQ(players[0].handCursor, 0);
}

TEST_F(TitleTest, AClosedWindowEndsTheTitleWithMinusOne) {
  StartLikeTheProgram();
  HeadlessCloseWindow(200);
  EXPECT_EQ(RunTitleScreen(), -1);
  EXPECT_LT(HeadlessNow(), 250u);
}

TEST_F(TitleTest, WithoutKeyIniTheProgramStartsCreatesNoneAndEndsOnClose) {
  std::filesystem::remove("key.ini");
  HeadlessCloseWindow(300);
  EXPECT_EQ(VeltraneMain(), 0);
  EXPECT_FALSE(std::filesystem::exists("key.ini"));
  EXPECT_FALSE(std::filesystem::exists("Key.ini"));
  EXPECT_EQ(ReadFileBytes("rank.vlt").size(), static_cast<size_t>(RankingFileSize));
}

}  // namespace
