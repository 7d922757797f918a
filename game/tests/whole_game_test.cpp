// Whole games on the headless kit: a bot plays through scripted keys, and the
// end screens, the ranking and the program's ends are checked on the state,
// the frames and rank.vlt.
#include <cstring>
#include <fstream>

#include "game/loop.h"
#include "game/ranking.h"
#include "game/state.h"
#include "game/tests/game_fixture.h"
#include "game/title.h"
#include "kit/kit.h"

namespace {

int32_t FileInt(const std::vector<uint8_t>& bytes, size_t offset, int size) {
  uint32_t value = 0;
  for (int i = 0; i < size; ++i) value |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
  return size == 2 ? static_cast<int16_t>(value) : static_cast<int32_t>(value);
}

std::string FileName(const std::vector<uint8_t>& bytes, size_t offset) {
  return std::string(reinterpret_cast<const char*>(&bytes[offset]),
                     strnlen(reinterpret_cast<const char*>(&bytes[offset]), 11));
}

void SaveLastFrames(const std::string& prefix, size_t count) {
  const size_t kept = HeadlessFrameCount();
  for (size_t i = kept > count ? kept - count : 0; i < kept; ++i)
    SaveShot(HeadlessFrameAt(i), prefix + "-" + std::to_string(i) + ".png");
}

class WholeGameTest : public GameFolderTest {};

TEST_F(WholeGameTest, SolitaireClearedWithItsTimeRankedUnderTheTypedName) {
  WriteEarlierRanking();  // its 10th time is 6:00
  UseBuiltArt();
  StartLikeTheProgram();
  variant = Solitaire;
  BotPlan plan;
  plan.giveUpAfterStuckFrames = 60;
  plan.nameUtf8 = reinterpret_cast<const char*>(u8"ソリテア");
  bool cleared = false;
  for (int attempt = 0; attempt < 40 && !cleared; ++attempt) {
    StartBot({plan});
    if (attempt == 0) BotSaveShots("solitaire", 60, 5);
    RunGameSession();
    cleared = endResult != NoEndResult;
    if (cleared) std::printf("cleared in game %d\n", attempt + 1);
  }
  StopBot();
  ASSERT_TRUE(cleared) << "the bot cleared no Solitaire deck in 40 games";
  SaveLastFrames("solitaire-end", 6);

  for (int16_t card : hands[0]) EXPECT_EQ(card, Empty);
  for (int type : {1, 2, 3, 4, 6, 7, 8, 9, 10}) EXPECT_EQ(deckCounts[type], 0) << type;
  EXPECT_EQ(endResult, players[0].minutes * 60 + players[0].seconds);
  ASSERT_LT(endResult, 360);  // beats the 10th time, 6:00
  EXPECT_TRUE(BotReportOf(0).namePrompted);

  int place = -1;
  for (int i = 0; i < RankingEntries; ++i)
    if (ranking.bestTimes[i] == endResult && std::strcmp(ranking.timeNames[i], "ソリテア") == 0)
      place = i;
  ASSERT_GE(place, 0);
  EXPECT_EQ(ranking.bestTimes[RankingEntries - 1], 330);  // the old 10th (6:00) fell off
  const std::vector<uint8_t> file = ReadFileBytes("rank.vlt");
  ASSERT_EQ(file.size(), static_cast<size_t>(RankingFileSize));
  EXPECT_EQ(FileInt(file, 40 + 2 * place, 2), endResult);
  EXPECT_EQ(FileName(file, 71 + 22 * place), "ソリテア");
}

TEST_F(WholeGameTest, EndlessClockRunsOutAndTheNewRecordIsEntered) {
  WriteEarlierRanking();  // its 10th score is 10
  UseBuiltArt();
  StartLikeTheProgram();
  variant = Endless;
  BotPlan plan;
  plan.discardWhenStuck = true;
  plan.maxMoves = 10;
  plan.nameUtf8 = reinterpret_cast<const char*>(u8"とこぬゆ");
  StartBot({plan});
  BotSaveShots("endless", 40, 5);
  RunGameSession();
  StopBot();
  SaveLastFrames("endless-end", 6);

  ASSERT_NE(endResult, NoEndResult) << "the clock never ran out";
  EXPECT_EQ(losingPlayer, 0);
  EXPECT_EQ(players[0].minutes * 100 + players[0].seconds, 0);  // the last frame shows 0:00
  EXPECT_EQ(endResult, players[0].score);
  ASSERT_GT(endResult, 10);
  EXPECT_TRUE(BotReportOf(0).namePrompted);
  EXPECT_STREQ(nameEntry, "とこぬゆ");
  int place = -1;
  for (int i = 0; i < RankingEntries; ++i)
    if (ranking.bestScores[i] == endResult && std::strcmp(ranking.scoreNames[i], "とこぬゆ") == 0)
      place = i;
  ASSERT_GE(place, 0);
  EXPECT_EQ(ranking.bestScores[RankingEntries - 1], place == RankingEntries - 1 ? endResult : 20);
  const std::vector<uint8_t> file = ReadFileBytes("rank.vlt");
  ASSERT_EQ(file.size(), static_cast<size_t>(RankingFileSize));
  EXPECT_EQ(FileInt(file, 4 * place, 4), endResult);
  EXPECT_EQ(FileName(file, 60 + 22 * place), "とこぬゆ");
}

TEST_F(WholeGameTest, VersusItemIsBoughtWaitsOutItsDelayAndTakesEffect) {
  UseBuiltArt();
  StartLikeTheProgram();
  twoPlayers = 1;
  variant = Endless;
  const std::vector<uint8_t> rankBefore = ReadFileBytes("rank.vlt");
  BotPlan buyer;
  buyer.player = 0;
  buyer.buyItem = cut_mt;  // cuts the opponent's Water for 60 seconds
  buyer.buyCount = 1;
  buyer.maxMoves = 14;
  buyer.discardWhenStuck = true;
  BotPlan opponent;
  opponent.player = 1;
  opponent.maxMoves = 6;
  opponent.discardWhenStuck = true;
  StartBot({buyer, opponent});
  BotSaveShots("versus", 50, 8);
  RunGameSession();
  StopBot();
  SaveLastFrames("versus-end", 4);

  const BotReport& report = BotReportOf(0);
  EXPECT_EQ(report.purchases, 1);
  EXPECT_TRUE(report.sawItemQueued);
  EXPECT_TRUE(report.sawEffectRunning);
  EXPECT_TRUE(report.sawEffectIcon);
  for (const ItemQueueEntry& entry : itemQueues[0])
    EXPECT_EQ(entry.itemId, 0);  // it left the queue
  // The game ended on a clock, with the banner only: no result, no ranking.
  EXPECT_LT(players[losingPlayer].minutes * 60 + players[losingPlayer].seconds, 1);
  EXPECT_EQ(endResult, NoEndResult);
  EXPECT_EQ(ReadFileBytes("rank.vlt"), rankBefore);
}

TEST_F(WholeGameTest, GiveUpReturnsToTheTitleWithoutAnEndScreen) {
  UseBuiltArt();
  PressKey(100, KeyZ);        // play Solitaire
  PressKey(3400, KeyC, 200);  // give up
  HeadlessKey(4000, KeyEscape, true);
  EXPECT_EQ(RunProgramExpectingEnd(), 0);
  EXPECT_EQ(players[0].handCursor, 0);
  EXPECT_EQ(quitRequested, 0);
  // The last frames are title passes again: the label band shows the Solitaire label.
  const HeadlessFrame& last = HeadlessLastFrame();
  EXPECT_GT(RightmostWhite(last, 0, 400, 640, 432), 570);
  EXPECT_GT(last.atMs, 3900u);
  EXPECT_EQ(ReadFileBytes("rank.vlt").size(), static_cast<size_t>(RankingFileSize));
}

TEST_F(WholeGameTest, WindowClosedInAGameEndsTheProgramAfterThatStep) {
  PressKey(100, KeyZ);
  HeadlessCloseWindow(5000);
  EXPECT_EQ(VeltraneMain(), 0);
  EXPECT_LT(HeadlessNow(), 5200u);
}

std::vector<uint32_t> stepStarts;
void NoteStepStart() {
  stepStarts.push_back(HeadlessNow());
}

TEST_F(WholeGameTest, EveryStepLasts66MillisecondsSoAGameSecondLasts990) {
  PressKey(100, KeyZ);  // a Solitaire game, left alone
  HeadlessKey(12000, KeyEscape, true);
  stepStarts.clear();
  gameStepObserver = NoteStepStart;
  EXPECT_EQ(RunProgramExpectingEnd(), 0);
  gameStepObserver = nullptr;
  ASSERT_GT(stepStarts.size(), 100u);
  // The first step may take a millisecond more while the kit learns the
  // loop's pace; after it none does.
  for (size_t i = 2; i < stepStarts.size(); ++i)
    ASSERT_EQ(stepStarts[i] - stepStarts[i - 1], 66u) << "step " << i;
  EXPECT_EQ(stepStarts[17] - stepStarts[2], 990u);
}

TEST_F(WholeGameTest, EscapeInAGameEndsTheProgramWithCodeZero) {
  PressKey(100, KeyZ);
  HeadlessKey(5000, KeyEscape, true);
  EXPECT_EQ(RunProgramExpectingEnd(), 0);
  EXPECT_LT(HeadlessNow(), 5200u);
}

TEST_F(WholeGameTest, RankingScreenClosesOnlyOnTheOpenersButtonB) {
  UseBuiltArt();
  PressKey(100, KeyRight);
  PressKey(200, KeyZ);                  // player 1 opens the ranking of Solitaire
  PressKey(500, PlayerTwoKeys.b, 200);  // player 2's ButtonB does nothing there
  PressKey(900, KeyX);                  // player 1's closes it
  HeadlessKey(1300, KeyEscape, true);
  EXPECT_EQ(RunProgramExpectingEnd(), 0);
  // One present for the ranking, then title passes from 900 on; none in between.
  std::vector<size_t> whileOpen;
  for (size_t i = 0; i < HeadlessFrameCount(); ++i)
    if (HeadlessFrameAt(i).atMs > 200 && HeadlessFrameAt(i).atMs < 900) whileOpen.push_back(i);
  ASSERT_EQ(whileOpen.size(), 1u);
  const HeadlessFrame& shown = HeadlessFrameAt(whileOpen[0]);
  SaveShot(shown, "ranking-solitaire.png");
  EXPECT_GT(CountWhite(shown, 0, 32, 640, 64), 100);    // the heading
  EXPECT_GT(CountWhite(shown, 0, 320, 640, 384), 100);  // the 10th row at y 352
  EXPECT_GT(CountWhite(shown, 0, 448, 200, 480), 50);   // "Bで戻る"
  // Back on the title, the selection is still the ranking.
  EXPECT_EQ(players[0].handCursor, 1);
  EXPECT_GT(CountWhite(HeadlessLastFrame(), 400, 432, 640, 470), 100);
}

TEST_F(WholeGameTest, EscapeOnTheRankingScreenEndsTheProgram) {
  UseBuiltArt();
  PressKey(100, KeyDown);  // the Endless mode
  PressKey(600, KeyRight);
  PressKey(700, KeyZ);
  HeadlessKey(1200, KeyEscape, true);
  EXPECT_EQ(RunProgramExpectingEnd(), 0);
  const HeadlessFrame& last = HeadlessLastFrame();
  EXPECT_LT(last.atMs, 800u);  // the ranking's own present was the last
  EXPECT_GT(CountWhite(last, 0, 32, 640, 64), 100);
  SaveShot(last, "ranking-endless.png");
  EXPECT_EQ(ReadFileBytes("rank.vlt").size(), static_cast<size_t>(RankingFileSize));
}

}  // namespace
