/*
 * Runs the purchased items of versus play for currentPlayer, the buyer. In each turn
 * UpdateItemTimers counts the delays and effects down first; on a clock tick ResolveQueueHead then
 * takes the front entry, so a delay that has just reached 0 resolves in the same turn. The front
 * entry is either cancelled against the other queue or applied by ApplyQueuedItem, and both queues
 * are closed up afterwards.
 */
#include "game/items.h"

#include <initializer_list>

#include "game/state.h"

namespace {

int Buyer() {
  return currentPlayer & 1;
}
int Opponent() {
  return 1 - Buyer();
}

void Lower(int16_t& timer) {
  if (timer > 0) --timer;
}

void Clear(ItemQueueEntry& entry) {
  entry = ItemQueueEntry{0, 0, 0};
}

bool IsEmpty(const ItemQueueEntry& entry) {
  // An entry stores the ShopItem value plus 1, which leaves 0 free to mark an unused place.
  return entry.itemId == 0;
}

void AddSeconds(PlayerState& p, int amount) {
  // No carry happens here: 5 seconds less 10 leaves -5, and CarryClock turns that into one minute
  // less and 55 seconds in that player's own turn.
  p.seconds = int16_t(p.seconds + amount);
}

}  // namespace

void UpdateItemTimers() {
  PlayerState& p = players[Buyer()];
  for (ItemQueueEntry& entry : itemQueues[Buyer()]) Lower(entry.delay);
  Lower(p.stopTimer);
  Lower(p.cutMountainTimer);
  Lower(p.cutWaterTimer);
  Lower(p.cutWoodTimer);
  Lower(p.cutDisasterTimer);
}

void ResolveQueueHead() {
  ItemQueueEntry* mine = itemQueues[Buyer()];
  ItemQueueEntry* theirs = itemQueues[Opponent()];
  ItemQueueEntry& head = mine[0];
  if (IsEmpty(head) || head.delay > 0) return;

  // The same item bought by the opponent cancels both purchases.
  bool cancelled = false;
  // The opponent's delay is not checked, so a purchase still waiting is cancelled too. Only the
  // first match goes; a second copy stays queued.
  for (int i = 0; i < QueueEntries && !cancelled; ++i) {
    if (theirs[i].itemId == head.itemId) {
      Clear(theirs[i]);
      cancelled = true;
    }
  }
  // The effect must come before the clearing, because ApplyQueuedItem reads the item from entry 0
  // again.
  if (!cancelled) ApplyQueuedItem();
  Clear(head);

  // One pass closes the single gap that each queue may now have.
  for (int i = 0; i < QueueEntries - 1; ++i) {
    // Going front to back carries the gap to the end: ids 3, 0, 5 become 3, 5, 0.
    for (ItemQueueEntry* queue : {mine, theirs}) {
      if (IsEmpty(queue[i]) && !IsEmpty(queue[i + 1])) {
        queue[i] = queue[i + 1];
        Clear(queue[i + 1]);
      }
    }
  }
}

void ApplyQueuedItem() {
  PlayerState& buyer = players[Buyer()];
  PlayerState& opponent = players[Opponent()];
  // An empty head gives -1 here and falls to the default, without effect.
  switch (itemQueues[Buyer()][0].itemId - 1) {
    case cut_mt:
      opponent.cutWaterTimer = CutEffectSteps;
      break;
    case cut_wat:
      AddSeconds(opponent, -10);
      break;
    case time_10:
      AddSeconds(opponent, 10);
      break;
    case hand_plus:
      if (buyer.handLast < HandSlots - 1) ++buyer.handLast;
      break;
    case hand_minus:
      opponent.cutWoodTimer = CutEffectSteps;
      break;
    case cut_wod:
      AddSeconds(opponent, -20);
      break;
    case time_20:
      AddSeconds(opponent, 20);
      break;
    case panic:
      // handLast is the index of the last slot, so the lower bound leaves at least two slots in
      // the hand. The slot is emptied before the index drops; if hand_plus opens it again, the
      // next turn deals a card into it.
      if (opponent.handLast >= 2 && opponent.handLast < HandSlots) {
        hands[Opponent()][opponent.handLast] = Empty;
        --opponent.handLast;
      }
      break;
    case stop_5:
      opponent.stopTimer = StopEffectSteps;
      break;
    case cut_des:
      opponent.cutDisasterTimer = CutEffectSteps;
      break;
    default:
      break;
  }
}
