/*
 * Applies the field rules to the board and record of currentPlayer. SummarizeNeighbourhood counts
 * the terrain around the field cursor into the player record, CheckPlacement turns those counts
 * and the selected card into canPlay, and StepCalamities ages struck cells until they spread and
 * later resolve. The counts must therefore be fresh when CheckPlacement runs. A cell type of 100
 * or more is a calamity number times 100 plus the terrain beneath it.
 */
#include "game/field.h"

#include <initializer_list>

#include "game/state.h"

namespace {

PlayerState& Current() {
  return players[currentPlayer & 1];
}
FieldCell (&CurrentBoard())[BoardSize][BoardSize] {
  return boards[currentPlayer & 1];
}

// Whether a usable slot (0..handLast) holds one of the cards.
bool HandHoldsAny(const PlayerState& player, const int16_t* hand,
                  std::initializer_list<int16_t> cards) {
  for (int slot = 0; slot <= player.handLast && slot < HandSlots; ++slot) {
    for (int16_t card : cards) {
      if (hand[slot] == card) return true;
    }
  }
  return false;
}

// A type without a case, such as Waterfall, cannot be played from the hand. That terrain needs an
// Empty cell is not tested here; CheckPlacement adds it.
bool CardAllowed(const PlayerState& p, const int16_t* hand, int16_t card, int16_t target) {
  const bool wet = p.waterCount > 0;
  switch (card) {
    case Mountain:
      return true;
    case Desert:
      return p.waterCount == 0;
    case Water:
      return (p.nearMountain || wet || target == Mountain) && !p.nearDesert;
    case Tree:
      return wet || p.treeCount > 0 || target == Mountain;
    case Wetland:
      return p.waterCount > 2 && !p.nearDesert;
    case Forest:
      return p.treeCount > 2;
    case Village:
      return wet && p.treeCount > 0;
    case Town:
      // Plenty of water or trees is enough alone: four Tree cells around the cursor allow a Town
      // with no settlement near.
      return (wet && p.treeCount > 1 && p.nearSettlement) || p.waterCount > 3 || p.treeCount > 3;
    case City:
      return (wet && p.treeCount > 0 && p.nearTown) || p.waterCount > 4 || p.treeCount > 4;
    case Fire:
      return target == Tree || target == Forest || target == WoodedMountain;
    case Flood:
      return target == Water || target == Waterfall || target == Wetland;
    case Collapse:
      return target == Mountain || target == Waterfall || target == WoodedMountain;
    case Typhoon:
      return !HandHoldsAny(p, hand, {Village, Town, City});
    case Drought:
      return !HandHoldsAny(p, hand, {Water, Wetland});
    default:
      return false;
  }
}

// One neighbour catches the spreading calamity: the owner scores for it.
void Strike(FieldCell& cell, int kind, int16_t bonus, int16_t seconds) {
  PlayerState& p = Current();
  cell.type = int16_t(cell.type + 100 * kind);
  cell.age = 0;
  p.score = int16_t(p.score + p.chain + bonus);
  if (variant == Endless) p.seconds = int16_t(p.seconds + seconds);
}

void Spread(int row, int col) {
  FieldCell(&board)[BoardSize][BoardSize] = CurrentBoard();
  const FieldCell& source = board[row][col];
  // Integer division drops the terrain: 100 * FireCalamity + Tree gives FireCalamity.
  const int kind = source.type / 100;
  // Above, left, right, below.
  const int neighbours[4][2] = {{row - 1, col}, {row, col - 1}, {row, col + 1}, {row + 1, col}};
  for (const auto& n : neighbours) {
    // The indices are not range-checked, so the board needs at least one cell of border beyond
    // FieldFirst and FieldLast.
    FieldCell& cell = board[n[0]][n[1]];
    const int16_t t = cell.type;
    if (kind == FireCalamity) {
      if (t == Tree || t == Forest || t == Village || t == WoodedMountain) {
        Strike(cell, FireCalamity, 2, 1);
      }
      // A burning Forest sets fire to anything not already struck.
      if (source.type == 100 * FireCalamity + Forest && cell.type < 100) {
        // The test reads cell.type again instead of t, so a Tree struck just above, now past 99,
        // is not struck and scored twice.
        Strike(cell, FireCalamity, 2, 1);
      }
    } else if (kind == FloodCalamity && source.floodSource == 1) {
      if (t != Empty && t != Mountain && t != WoodedMountain && t < 100) {
        // The struck neighbour gets no floodSource, so a flood reaches one cell out and stops,
        // whereas fire passes on from each cell it catches.
        Strike(cell, FloodCalamity, 3, 2);
      }
    } else if (kind == CollapseCalamity && source.collapseSource == 1) {
      if (t != Empty && t != Desert && t < 100) Strike(cell, CollapseCalamity, 3, 3);
    }
  }
}

// A burnt WoodedMountain leaves its Mountain, and flooded water stays what it was: 100 *
// FloodCalamity + Wetland gives Wetland. Any type not listed becomes Empty, even terrain that was
// never struck, so pass only struck types.
int16_t ResolvedType(int16_t type) {
  switch (type) {
    case 100 * FireCalamity + WoodedMountain:
    case 100 * FloodCalamity + WoodedMountain:
    case 100 * DroughtCalamity + Waterfall:
      return Mountain;
    case 100 * FloodCalamity + Water:
    case 100 * FloodCalamity + Waterfall:
    case 100 * FloodCalamity + Wetland:
      return int16_t(type - 100 * FloodCalamity);
    default:
      return Empty;
  }
}

}  // namespace

void SummarizeNeighbourhood() {
  PlayerState& p = Current();
  p.nearMountain = p.nearDesert = p.nearSettlement = p.nearTown = 0;
  p.waterCount = p.treeCount = 0;
  const FieldCell(&board)[BoardSize][BoardSize] = CurrentBoard();
  // The block of 3 by 3 includes the cursor's own cell. One Water, one Wetland and one Waterfall
  // in it give waterCount 1 + 2 + 1 = 4 and nearMountain 1.
  for (int r = p.fieldRow - 1; r <= p.fieldRow + 1; ++r) {
    for (int c = p.fieldCol - 1; c <= p.fieldCol + 1; ++c) {
      if (r < 0 || r >= BoardSize || c < 0 || c >= BoardSize) continue;
      switch (board[r][c].type) {
        case Mountain:
          p.nearMountain = 1;
          break;
        case Desert:
          p.nearDesert = 1;
          break;
        case Water:
          ++p.waterCount;
          break;
        case Tree:
          ++p.treeCount;
          break;
        case Waterfall:
          ++p.waterCount;
          p.nearMountain = 1;
          break;
        case Wetland:
          p.waterCount = int16_t(p.waterCount + 2);
          break;
        case Forest:
          p.treeCount = int16_t(p.treeCount + 2);
          break;
        case Village:
          p.nearSettlement = 1;
          ++p.treeCount;
          break;
        case Town:
        case City:
          p.nearSettlement = 1;
          p.nearTown = 1;
          break;
        case WoodedMountain:
          p.nearMountain = 1;
          ++p.treeCount;
          break;
        // Struck cells count for nothing: a burning Tree is no longer a tree here.
        default:
          break;
      }
    }
  }
}

void CheckPlacement() {
  PlayerState& p = Current();
  const int16_t* hand = hands[currentPlayer & 1];
  const int16_t card =
      p.handCursor >= 0 && p.handCursor < HandSlots ? hand[p.handCursor] : int16_t(Empty);
  const bool onField = p.fieldRow >= FieldFirst && p.fieldRow <= FieldLast &&
                       p.fieldCol >= FieldFirst && p.fieldCol <= FieldLast;
  const int16_t target = onField ? CurrentBoard()[p.fieldRow][p.fieldCol].type : int16_t(Empty);

  p.canPlay = CardAllowed(p, hand, card, target) ? 1 : 0;
  if (target != Empty && card < Fire) p.canPlay = 0;
  // Must come last: it lifts the refusal of an occupied cell above, and for Water also the ban on
  // a Desert nearby.
  if (target == Mountain && (card == Water || card == Tree)) p.canPlay = 1;
}

void StepCalamities() {
  FieldCell(&board)[BoardSize][BoardSize] = CurrentBoard();
  for (int r = FieldFirst; r <= FieldLast; ++r) {
    for (int c = FieldFirst; c <= FieldLast; ++c) {
      FieldCell& cell = board[r][c];
      // Cells at rest must hold an age of ResolveAge or more; a lower age on plain terrain would
      // count up and clear it to Empty.
      if (cell.age >= ResolveAge) continue;
      ++cell.age;
      // Neighbours to the right and below are visited later in this same pass, so when struck now
      // they already age by one; those above and to the left start with the next step.
      if (cell.age == SpreadAge) Spread(r, c);
      if (cell.age == ResolveAge) {
        cell.type = ResolvedType(cell.type);
        cell.floodSource = 0;
        cell.collapseSource = 0;
      }
    }
  }
}

void UpdateFieldState() {
  SummarizeNeighbourhood();
  CheckPlacement();
  StepCalamities();
}
