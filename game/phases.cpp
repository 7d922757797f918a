/*
 * Shows the timed screens before and after a game, blocking the caller until they are done. The
 * countdown draws the starting position with two messages over it. The end screen announces the
 * outcome and, for a single player, shows the result and enters it in the ranking if it is good
 * enough. Both switch to a large font for their banner and must switch back, since the other
 * screens draw with the normal one.
 */
#include "game/phases.h"

#include "game/ranking.h"
#include "game/screen.h"
#include "game/state.h"
#include "kit/kit.h"

namespace {

constexpr int CountdownTextMs = 1500;
constexpr int EndBannerMs = 2000;

void UseLargeFont() {
  SetDefaultFontSize(128);
  SetDefaultFontThickness(9);
  SetDefaultFontType(3);
}

void UseNormalFont() {
  SetDefaultFontSize(16);
  SetDefaultFontThickness(6);
  SetDefaultFontType(0);
}

void RunCountdown() {
  const uint32_t white = MakeColorValue(255, 255, 255);
  const uint32_t green = MakeColorValue(0, 255, 0);
  DrawGameScreen();
  FlipFrame();
  // The first frame, to wipe "よーい" with before "始め！".
  CaptureDrawTarget(0, 0, KitScreenWidth, KitScreenHeight, snapshotImage, 1);
  // Restarts the step count, so that the first clock tick does not depend on where the previous
  // game stopped.
  stepCounter = 1;
  UseLargeFont();
  DrawTextAt(160, 120, "よーい", white, green);
  FlipFrame();
  WaitMilliseconds(CountdownTextMs);
  DrawImage(0, 0, snapshotImage, 0);
  DrawTextAt(160, 120, "始め！", white, green);
  FlipFrame();
  WaitMilliseconds(CountdownTextMs);
  UseNormalFont();
}

void RunEndScreen() {
  const uint32_t white = MakeColorValue(255, 255, 255);
  const uint32_t black = MakeColorValue(0, 0, 0);
  UseLargeFont();
  if (twoPlayers == 0) {
    DrawTextAt(160, 120, "終了！", white, black);
  } else {
    // losingPlayer is an index from 0 while the text counts from 1: loser 0 gives 2P as winner,
    // loser 1 gives 1P.
    DrawTextFormat(32, 120, white, "%dPの勝ち!", 2 - losingPlayer);
  }
  UseNormalFont();
  FlipFrame();
  WaitMilliseconds(EndBannerMs);
  ClearDrawTarget();
  CopyFrame();
  if (twoPlayers == 1) return;  // versus games have no result and no ranking

  // The canPlay field of player 0 is borrowed as the flag for a ranking entry; during play the
  // game screen reads it as the validity of a placement.
  uint8_t& newRecord = players[0].canPlay;
  newRecord = 0;
  if (variant == Solitaire) {
    // The clock as seconds in all: 3 minutes 25 gives 205, printed as 3:25.
    endResult = players[0].minutes * 60 + players[0].seconds;
    DrawTextAt(160, 120, "時間", white, black);
    DrawTextFormat(200, 150, white, "%2d:%02d", endResult / 60, endResult % 60);
    // A shorter time is better, and a tie with the last entry does not qualify. InsertRankingEntry
    // relies on this test, as it overwrites the last entry without comparing.
    newRecord = endResult < ranking.bestTimes[RankingEntries - 1] ? 1 : 0;
  } else {
    endResult = players[0].score;
    DrawTextAt(160, 120, "得点", white, black);
    DrawTextFormat(200, 150, white, "%6d", endResult);
    newRecord = endResult > ranking.bestScores[RankingEntries - 1] ? 1 : 0;
  }
  FlipFrame();
  if (newRecord == 1) {
    DrawTextAt(200, 200, "入賞：名前入力(全角５文字まで)", white, black);
    FlipFrame();
    InputLineModal(220, 250, 10, nameEntry, 0);
    // The entry must be in the tables before SaveRanking, which writes the file from them.
    InsertRankingEntry(variant, endResult, nameEntry);
    SaveRanking();
  }
  FlipFrame();
}

}  // namespace

// Any value other than Countdown leads to the end screen.
void RunPhaseScreen(uint8_t ending) {
  if (ending == Countdown) {
    RunCountdown();
  } else {
    RunEndScreen();
  }
}
