/*
 * Shows the ranking of the current variant over a darkened snapshot and waits for the player to
 * leave. The picture is drawn and presented once; after that the loop only polls input and window
 * messages. It reads the ranking tables from the shared state and changes none of them.
 */
#include <cstring>

#include "game/bindings.h"
#include "game/ranking.h"
#include "game/state.h"
#include "kit/kit.h"

namespace {

constexpr int RankingPollMs = 17;

// A name slot as text of at most 10 bytes: a slot of a damaged file may hold
// no zero byte, and nothing may read past it.
void CopyRankingName(const char (&slot)[RankingNameSlot], char (&text)[RankingNameSlot]) {
  // The search stops one byte short of the slot size, which keeps room in text for the zero byte.
  const size_t length = strnlen(slot, RankingNameSlot - 1);
  std::memcpy(text, slot, length);
  text[length] = '\0';
}

void DrawRankingTable() {
  const uint32_t white = MakeColorValue(255, 255, 255);
  const uint32_t black = MakeColorValue(0, 0, 0);
  char name[RankingNameSlot];
  if (variant == Solitaire) {
    DrawTextAt(0, 32, "ソリティア風　クリア時間", white, black);
    for (int i = 0; i < RankingEntries; ++i) {
      CopyRankingName(ranking.timeNames[i], name);
      // The rows are 32 pixels apart below the title: entry 0 lies at y 64, entry 9 at y 352. A
      // time of 95 seconds prints as 1:35.
      DrawTextFormat(16, 32 * (i + 2), white, "%2d   %10s   %2d:%02d", i + 1, name,
                     ranking.bestTimes[i] / 60, ranking.bestTimes[i] % 60);
    }
  } else {
    DrawTextAt(0, 32, "とこぬゆ風　得点", white, black);
    for (int i = 0; i < RankingEntries; ++i) {
      CopyRankingName(ranking.scoreNames[i], name);
      DrawTextFormat(16, 32 * (i + 2), white, "%2d   %10s   %6d", i + 1, name,
                     ranking.bestScores[i]);
    }
  }
  DrawTextAt(0, 448, "Bで戻る", white, black);
}

}  // namespace

void ShowRanking() {
  ClearDrawTarget();
  DrawImage(0, 0, snapshotImage, 0);
  // Black at 160 of 255 dims the snapshot but leaves it visible. The mode must be reset before the
  // table is drawn, or its text would be blended too.
  SetBlendMode(1, 160);
  DrawRectangle(0, 0, KitScreenWidth, KitScreenHeight, MakeColorValue(0, 0, 0), 1);
  SetBlendMode(0, 255);
  DrawRankingTable();
  FlipFrame();
  for (;;) {
    lastActions = ReadPlayerActions(currentPlayer);
    if (lastActions & ActionButtonB) return;
    // The pause keeps the loop from taking a whole processor core while it waits.
    WaitMilliseconds(RankingPollMs);
    if (ProcessMessage() == -1) return;
    if (IsKeyDown(KitEscapeScanCode) == 1) {
      EndKit();
      EndProgram(0);
    }
  }
}
