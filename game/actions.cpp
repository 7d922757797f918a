/*
 * Turns the current player's pressed buttons into one step of play: moving the hand, field or shop
 * cursor, playing a card, buying an item or discarding. HandlePlayerActions reads the buttons,
 * moves and clamps the cursors, and passes ButtonA to Confirm once the field code has refreshed
 * canPlay. All of it works on the shared players, hands, boards and itemQueues records. A struck
 * cell keeps its terrain, gains a calamity number times 100 and has its age set to 0, from which
 * StepCalamities takes it further.
 */
#include "game/actions.h"

#include <initializer_list>

#include "game/bindings.h"
#include "game/field.h"
#include "game/state.h"

namespace {

constexpr int16_t MoveCooldown = 2;
constexpr int16_t ConfirmCooldown = 3;
constexpr int16_t DiscardSeconds = 5;

// Adds in the width of the record's fields, as the scores and clock keep them.
void Add(int16_t& field, int amount) {
  field = int16_t(field + amount);
}

// Going past either end lands on the opposite end, however far past it was: one below first gives
// last.
int16_t Wrap(int value, int first, int last) {
  if (value < first) return int16_t(last);
  if (value > last) return int16_t(first);
  return int16_t(value);
}

bool IsCalamityCard(int16_t card) {
  return card >= Fire && card <= Drought;
}

bool IsTerrainCard(int16_t card) {
  return card >= Mountain && card <= City;
}

// A calamity played just before cuts the chain to a third, but not below 1: 9 becomes 3, and 5
// becomes 1. With no previous card the chain is kept as it is, and a terrain card that does not
// follow restarts it at 1.
int16_t NewChain(const PlayerState& p, int16_t card) {
  if (p.prevCard == Empty) return p.chain;
  if (IsCalamityCard(p.prevCard)) return p.chain / 3 > 1 ? int16_t(p.chain / 3) : int16_t(1);
  if (ChainFollowers(p.prevCard, card)) return int16_t(p.chain + 1);
  return 1;
}

// Typhoon or Drought on every cell of its types that no calamity holds yet.
void StrikeWholeField(PlayerState& p, FieldCell (&board)[BoardSize][BoardSize], int16_t card) {
  for (int r = FieldFirst; r <= FieldLast; ++r) {
    for (int c = FieldFirst; c <= FieldLast; ++c) {
      FieldCell& cell = board[r][c];
      const int16_t t = cell.type;
      bool struck = false;
      if (card == Typhoon) {
        struck = t == Desert || t == Tree || t == Village || t == Town || t == City;
      } else {
        struck = t == Water || t == Tree || t == Waterfall || t == Wetland || t == Village;
      }
      if (!struck) continue;
      // card - 10 is the calamity number that goes into the hundreds; the terrain stays in the
      // last two digits, where ResolvedType needs it.
      Add(cell.type, 100 * (card - 10));
      cell.age = 0;
      // Paid for each struck cell: with a chain of 4, five cells bring 30 points.
      Add(p.score, p.chain + 2);
      if (variant == Endless) Add(p.seconds, 2);
    }
  }
}

// ButtonA while placing, with canPlay 1: the selected card goes on the cursor cell.
void PlayOnCursorCell(PlayerState& p, FieldCell& cell, int16_t card) {
  // Tree or Water merges with the Mountain instead of replacing it. The chain grows by 1 without
  // NewChain, and neither score nor seconds change.
  if (cell.type == Mountain && (card == Tree || card == Water)) {
    Add(p.chain, 1);
    cell.type = card == Tree ? WoodedMountain : Waterfall;
  } else if (card < Fire) {
    cell.type = card;
    placedPoints = card >= 0 && card < CardTypeCount ? CardPoints[card] : int16_t(0);
    // Renewed before the score uses it: 3 points at a new chain of 4 give 3 * 4 + 1 = 13, and in
    // Endless 4 / 2 + 3 = 5 seconds.
    p.chain = NewChain(p, card);
    Add(p.score, placedPoints * p.chain + 1);
    if (variant == Endless) Add(p.seconds, p.chain / 2 + placedPoints);
  } else if (card == Fire) {
    Add(cell.type, 100 * FireCalamity);
    cell.age = 0;
    Add(p.score, p.chain + 2);
  } else if (card == Flood) {
    Add(cell.type, 100 * FloodCalamity);
    cell.floodSource = 1;
    cell.age = 0;
    Add(p.score, p.chain + 3);
    if (variant == Endless) Add(p.seconds, 2);
  } else if (card == Collapse) {
    Add(cell.type, 100 * CollapseCalamity);
    cell.collapseSource = 1;
    cell.age = 0;
    Add(p.score, p.chain + 3);
    if (variant == Endless) Add(p.seconds, 3);
  }
}

// The first free queue entry, or -1.
int FreeQueueEntry(const ItemQueueEntry* queue) {
  for (int i = 0; i < QueueEntries; ++i) {
    if (queue[i].used == 0) return i;
  }
  return -1;
}

// ButtonA: buys, plays or enters placing. True when the call ends here.
bool Confirm(int player) {
  PlayerState& p = players[player];
  int16_t& slot = hands[player][p.handCursor];
  const int16_t card = slot;

  if (p.placing == 1) {
    // False lets the caller go on to the other buttons, so ButtonB can still leave placing in the
    // same call.
    if (p.canPlay != 1) return false;
    PlayOnCursorCell(p, boards[player][p.fieldRow][p.fieldCol], card);
    // Must follow PlayOnCursorCell, whose NewChain compares with the card played before this one.
    p.prevCard = card;
    p.placing = 0;
    slot = Empty;
    return true;
  }

  ItemQueueEntry* queue = itemQueues[player];
  const int entry = FreeQueueEntry(queue);
  // With a full queue or too low a score the press falls through and acts on the selected hand
  // card, even though the shop is open.
  if (p.shopOpen == 1 && entry >= 0) {
    const int16_t price = ItemPrice();
    if (p.score >= price) {
      Add(p.score, -price);
      queue[entry].used = 1;
      // itemSel counts from 0, the queued ids from 1.
      queue[entry].itemId = int16_t(p.itemSel + 1);
      queue[entry].delay = ItemDelaySteps;
      p.shopOpen = 0;
      p.placing = 0;
      return true;
    }
  }

  // Fire, Flood and Collapse need a target cell just as terrain does, so they go through placing;
  // Typhoon and Drought below strike at once.
  if (card < Typhoon) {
    p.placing = 1;
    return false;
  }
  if ((card == Typhoon || card == Drought) && p.canPlay == 1) {
    StrikeWholeField(p, boards[player], card);
    p.prevCard = card;
    slot = Empty;
    return true;
  }
  return false;
}

}  // namespace

bool ChainFollowers(int16_t prevCard, int16_t nextCard) {
  // Bit t: CardType t extends the chain after the row's card.
  constexpr auto Bits = [](std::initializer_list<int> cards) {
    unsigned bits = 0;
    for (int c : cards) bits |= 1u << c;
    return bits;
  };
  // Rows stand in the order of the CardType values, so a new or moved type needs its row changed
  // here too. A row of 0 lets nothing follow.
  static constexpr unsigned Followers[City + 1] = {
      0,
      Bits({Mountain, Desert, Water}),
      Bits({Mountain, Desert}),
      Bits({Water, Tree, Wetland, Forest, Village, Town, City}),
      Bits({Tree, Forest, Village, Town, City}),
      0,
      Bits({Water, Tree, Wetland, Village, Town, City}),
      Bits({Tree, Forest, Village, Town, City}),
      Bits({Tree, Forest, Village, Town, City}),
      Bits({Town, City}),
      Bits({City}),
  };
  // Keeps the row index and the shift within the table; a calamity card on either side does not
  // extend a chain.
  if (!IsTerrainCard(prevCard) || !IsTerrainCard(nextCard)) return false;
  return (Followers[prevCard] >> nextCard) & 1u;
}

void HandlePlayerActions() {
  const int player = currentPlayer & 1;
  PlayerState& p = players[player];
  const int32_t actions = ReadPlayerActions(player);
  // Stored before the early return, so it follows the buttons during a cooldown too.
  lastActions = actions;
  if (p.cooldown != 0 || p.stopTimer != 0) return;

  if (actions & ActionLeft) {
    p.cooldown = MoveCooldown;
    if (p.placing) {
      // Left and right change the row, up and down the column: the row is the field's horizontal
      // axis.
      p.fieldRow = Wrap(p.fieldRow - 1, FieldFirst, FieldLast);
    } else {
      Add(p.handCursor, -1);
    }
  }
  // Sits between the two moves: with handLast 4, left from slot 0 gives -1 and wraps to 4, and a
  // right held in the same call goes on to 5 and then to 0.
  if (p.handCursor < 0) p.handCursor = p.handLast;
  if (actions & ActionRight) {
    p.cooldown = MoveCooldown;
    if (p.placing) {
      p.fieldRow = Wrap(p.fieldRow + 1, FieldFirst, FieldLast);
    } else {
      Add(p.handCursor, 1);
    }
  }
  if (p.handCursor > p.handLast) p.handCursor = 0;
  // The cursor always names a slot of the hand, whatever the records held.
  if (p.handCursor < 0 || p.handCursor >= HandSlots) p.handCursor = 0;
  if (p.fieldRow < FieldFirst || p.fieldRow > FieldLast) p.fieldRow = 3;
  if (p.fieldCol < FieldFirst || p.fieldCol > FieldLast) p.fieldCol = 3;

  if (p.placing == 1) {
    if (actions & ActionUp) {
      p.cooldown = MoveCooldown;
      p.fieldCol = Wrap(p.fieldCol - 1, FieldFirst, FieldLast);
      // Ends the call, so ButtonA pressed together with a vertical move is ignored, while a
      // horizontal move lets it through.
      return;
    }
    if (actions & ActionDown) {
      p.cooldown = MoveCooldown;
      p.fieldCol = Wrap(p.fieldCol + 1, FieldFirst, FieldLast);
      return;
    }
  }
  if (p.shopOpen == 1) {
    if (actions & ActionUp) {
      p.cooldown = MoveCooldown;
      p.itemSel = Wrap(p.itemSel - 1, 0, ShopItemCount - 1);
      return;
    }
    if (actions & ActionDown) {
      p.cooldown = MoveCooldown;
      p.itemSel = Wrap(p.itemSel + 1, 0, ShopItemCount - 1);
      return;
    }
  }

  if (actions & ActionButtonA) {
    p.cooldown = ConfirmCooldown;
    // Judge the card and cell selected now: a cursor moved in this call, or
    // the step's calamities changed the field, since the field update judged.
    SummarizeNeighbourhood();
    CheckPlacement();
    if (Confirm(player)) return;
  }
  if (actions & ActionButtonB) {
    p.cooldown = MoveCooldown;
    p.placing = 0;
    p.shopOpen = 0;
    return;
  }
  if (actions & ActionButtonC) {
    if (twoPlayers == 1) {
      p.cooldown = MoveCooldown;
      p.shopOpen = p.shopOpen == 1 ? 0 : 1;
    }
    if (variant == Solitaire) quitRequested = 1;
    return;
  }
  if (actions & ActionButtonD) {
    p.cooldown = MoveCooldown;
    if (variant == Endless) {
      // The time is charged whatever the slot holds.
      Add(p.seconds, -DiscardSeconds);
      hands[player][p.handCursor] = Empty;
    }
    return;
  }
}
