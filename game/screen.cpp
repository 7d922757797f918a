/*
 * Draws the whole game picture from the shared state, then presents it. DrawGameScreen paints the
 * background and calls DrawPlayerHalf once per player; the helpers turn cells, slots and card
 * values into positions and image handles. Later drawing covers earlier drawing, so the order is
 * field, hand, cursors, then text and icons. Blend mode and font size are shared settings and are
 * put back after each change.
 */
#include "game/screen.h"

#include "game/state.h"
#include "kit/kit.h"

namespace {

// Top-left corner of cell (row, col) of player p's field.
int CellX(int p, int two, int row, int col) {
  // The field is a diamond: a step in row goes 32 pixels right, a step in col 32 left, and both go
  // 16 down. Cell (3, 3) has x 288 in a single game; in versus it moves 160 to either side, to 128
  // and 448.
  return 32 * (9 + 5 * (2 * p - two) + row - col);
}
int CellY(int row, int col) {
  return 150 + 16 * (row + col);
}
int HandX(int p, int two, int slot) {
  // Slot 0 starts at 152 in a single game, and at -8 and 315 for the two players in versus.
  return 152 + 45 * slot + 323 * p - 160 * two;
}
constexpr int HandY = 400;

// The image of a cell: its tile, or the tile of the calamity on it; -1 for a
// value that no table lists.
int32_t CellImage(int16_t type) {
  if ((type >= Empty && type <= City) || type == WoodedMountain) return tileImages[type];
  // The hundreds select the calamity and the rest is ignored: 305 has kind 3.
  const int kind = type / 100;
  if (type >= 100 && kind >= FireCalamity && kind <= DroughtCalamity) return calamityImages[kind];
  return -1;
}

int32_t CardImage(int16_t card) {
  if (card < Empty || card >= DeckTypeCount) return -1;
  return cardImages[card];
}

// Indexed by card type. The null entries have no label, so the caller must test for them.
const char* const PrevCardLabels[DeckTypeCount] = {
    nullptr, "前:山", "前:砂", "前:水", "前:木", nullptr, "前:湿", "前:森",
    "前:村", "前:町", "前:都", "前:火", "前:洪", "前:崩", "前:風", "前:旱",
};

// Ties an effect timer to its icon and to one x position per player. The member pointer lets one
// table serve both records.
struct EffectIcon {
  int16_t PlayerState::*timer;
  ShopItem icon;
  int x[PlayerCount];
};
const EffectIcon EffectIcons[] = {
    {&PlayerState::cutMountainTimer, cut_mt, {32, 448}},
    {&PlayerState::cutWaterTimer, cut_wat, {64, 416}},
    {&PlayerState::cutWoodTimer, cut_wod, {96, 384}},
    {&PlayerState::cutDisasterTimer, cut_des, {128, 352}},
    {&PlayerState::stopTimer, stop_5, {160, 320}},
};

void DrawPlayerHalf(int p, int two, uint32_t white, uint32_t black) {
  const PlayerState& record = players[p];
  const int x0 = 320 * p;

  // Rising row and col draw the upper cells first, so a tile covers the ones behind it and not the
  // reverse.
  for (int row = FieldFirst; row <= FieldLast; ++row)
    for (int col = FieldFirst; col <= FieldLast; ++col)
      DrawImage(CellX(p, two, row, col), CellY(row, col), CellImage(boards[p][row][col].type), 1);

  // Limits the last slot to the array, as the dealing in RunPlayerTurn does.
  const int last = record.handLast < HandSlots ? record.handLast : HandSlots - 1;
  for (int slot = 0; slot <= last; ++slot)
    DrawImage(HandX(p, two, slot), HandY, CardImage(hands[p][slot]), 1);
  DrawImage(HandX(p, two, record.handCursor), HandY, cursorImages[p == 0 ? RedFHand : BlueFHand],
            1);

  if (record.placing == 1) {
    const int x = CellX(p, two, record.fieldRow, record.fieldCol);
    const int y = CellY(record.fieldRow, record.fieldCol);
    const bool valid = record.canPlay == 1;
    DrawImage(x, y, cursorImages[valid ? BlueFField : RedFField], 1);
    // The second cursor image goes over the cell at about a quarter strength, 63 of 255, so the
    // tile below stays recognisable.
    SetBlendMode(1, 63);
    DrawImage(x, y, cursorImages[valid ? BlueBField : RedBField], 1);
    SetBlendMode(0, 255);
  }

  if (variant == Solitaire) {
    DrawTextFormat(x0, 64, white, "山:%d 砂:%d 水:%d 木:%d 湿:%d 森:%d 村:%d 町:%d 都:%d",
                   deckCounts[Mountain], deckCounts[Desert], deckCounts[Water], deckCounts[Tree],
                   deckCounts[Wetland], deckCounts[Forest], deckCounts[Village], deckCounts[Town],
                   deckCounts[City]);
    DrawTextFormat(x0, 80, white, "火:%d 洪:%d 崩:%d 風:%d 旱:%d", deckCounts[Fire],
                   deckCounts[Flood], deckCounts[Collapse], deckCounts[Typhoon],
                   deckCounts[Drought]);
  } else {
    DrawTextFormat(x0 + 160, 64, white, "得点 : %6d", record.score);
    DrawTextFormat(x0 + 160, 80, white, "連鎖 : %2d", record.chain);
    if (record.prevCard > 0 && record.prevCard < DeckTypeCount && PrevCardLabels[record.prevCard])
      DrawTextAt(x0 + 16, 128, PrevCardLabels[record.prevCard], white, black);
  }

  // Only the clock uses the larger size; the price further down needs 16 again.
  SetDefaultFontSize(32);
  DrawTextFormat(x0 + 16, 96, white, "%d:%02d", record.minutes, record.seconds);
  SetDefaultFontSize(16);

  if (two == 1) DrawRectangle(319, 0, 321, KitScreenHeight, black, 0);

  if (record.shopOpen == 1) {
    DrawRectangle(x0 + 280, 350, x0 + 320, 390, white, 1);
    // A selection outside the table gives -1 instead of reading past the icons; ItemPrice applies
    // the same range.
    const int32_t icon =
        record.itemSel >= 0 && record.itemSel < ShopItemCount ? itemIcons[record.itemSel] : -1;
    DrawImage(x0 + 284, 354, icon, 1);
    // ItemPrice looks at currentPlayer, not at p, so the caller must have set the two equal.
    DrawTextFormat(x0 + 252, 374, white, "%3d", ItemPrice());
  }

  if (two == 1) {
    for (int i = 0; i < QueueEntries; ++i) {
      // Queue ids start at 1 and icons at 0; an id of 0 is a free place and is skipped.
      const int16_t id = itemQueues[p][i].itemId;
      if (id < 1 || id > ShopItemCount) continue;
      // The heads of the two queues meet at the middle, at x 288 and 320, and later entries run
      // outwards in steps of 32.
      DrawImage(p == 0 ? 288 - 32 * i : 320 + 32 * i, 16, itemIcons[id - 1], 1);
    }
    for (const EffectIcon& effect : EffectIcons)
      if (record.*effect.timer > 0) DrawImage(effect.x[p], 0, itemIcons[effect.icon], 1);
  }
}

}  // namespace

int DrawGameScreen() {
  const uint32_t white = MakeColorValue(255, 255, 255);
  const uint32_t black = MakeColorValue(0, 0, 0);
  const int two = twoPlayers == 1 ? 1 : 0;
  ClearDrawTarget();
  DrawRectangle(0, 0, KitScreenWidth, KitScreenHeight, MakeColorValue(0, 127, 0), 1);
  for (int p = 0; p <= two; ++p) {
    // currentPlayer is not restored: after a versus picture it is 1. A caller that needs another
    // value sets it again, as RunPlayerTurn does before the end screen.
    currentPlayer = static_cast<int16_t>(p);  // ItemPrice reads the shop cursor of currentPlayer
    DrawPlayerHalf(p, two, white, black);
  }
  return CopyFrame();
}
