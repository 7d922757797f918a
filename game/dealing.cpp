/*
 * Deals one card by drawing at random from deckCounts, where a type's count is its weight, and
 * drawing again while Rejected refuses the result. The player's timers and hand are only read, so
 * putting the card into a slot is left to the caller.
 */
#include "game/dealing.h"

#include "game/state.h"
#include "kit/kit.h"

namespace {

constexpr int FirstDeckType = Mountain;
constexpr int LastDeckType = Drought;

// A count below 0 weighs nothing: it holds no card to deal.
int Weight(int type) {
  return deckCounts[type] > 0 ? deckCounts[type] : 0;
}

// Searches all HandSlots, including those past handLast.
bool HandHolds(const int16_t* hand, int16_t card) {
  for (int slot = 0; slot < HandSlots; ++slot) {
    if (hand[slot] == card) return true;
  }
  return false;
}

// Whether the player may not receive the card now.
bool Rejected(const PlayerState& player, const int16_t* hand, int type) {
  switch (type) {
    case Mountain:
      return player.cutMountainTimer > 0;
    case Water:
      return player.cutWaterTimer > 0;
    case Tree:
      return player.cutWoodTimer > 0;
    case City:
      return HandHolds(hand, City);
    case Fire:
    case Flood:
    case Collapse:
      return player.cutDisasterTimer > 0;
    case Typhoon:
    case Drought:
      return player.cutDisasterTimer > 0 || HandHolds(hand, int16_t(type));
    default:
      return false;
  }
}

}  // namespace

int16_t DealCard(int16_t playerIndex) {
  const int p = playerIndex & 1;
  const PlayerState& player = players[p];
  const int16_t* hand = hands[p];

  // Redraws would never end when every card left is filtered out.
  bool anyAcceptable = false;
  for (int t = FirstDeckType; t <= LastDeckType; ++t) {
    if (Weight(t) > 0 && !Rejected(player, hand, t)) anyAcceptable = true;
  }

  for (;;) {
    int total = 0;
    for (int t = FirstDeckType; t <= LastDeckType; ++t) total += Weight(t);
    int r = RandomUpTo(total - 1);
    int candidate = Empty;
    for (int t = FirstDeckType; t <= LastDeckType; ++t) {
      // With weights 2, 0, 3 and r = 3, the first type leaves r = 1, the second is passed over and
      // the third is picked.
      if (r < Weight(t)) {
        candidate = t;
        break;
      }
      r -= Weight(t);
    }
    // Also covers a total of 0, where the pick above means nothing.
    if (candidate == Empty || !anyAcceptable) return Empty;
    if (Rejected(player, hand, candidate)) continue;
    // Taken off only after acceptance, so a refused draw costs the deck nothing.
    if (variant == Solitaire) --deckCounts[candidate];
    return int16_t(candidate);
  }
}
