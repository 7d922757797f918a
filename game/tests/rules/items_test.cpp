/*
 * Checks how bought items wait in a player's queue, take effect and leave it. Each test plants
 * queues, timers, hands and clocks straight into the global game state, calls UpdateItemTimers or
 * ResolveQueueHead, and reads the same globals back. Both calls act for currentPlayer: the first
 * counts down that player's timers and queue delays, the second applies the item at the front once
 * its delay is 0. A delay therefore has to be run down by the first call before the second can
 * have an effect.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fake_kit.h"
#include "game/items.h"
#include "game/state.h"

namespace {

// One queue entry as a test writes it. Item ids are the item constant plus one, which leaves 0 to
// mean an empty entry.
struct Entry {
  int16_t itemId, delay;
};

class ItemsTest : public ::testing::Test {
 protected:
  // Tests that loop over cases call this again by hand, so it must restore everything a case can
  // change. The reset comes first, since it would wipe the values set after it.
  void SetUp() override {
    ResetGameState();
    twoPlayers = 1;
    variant = Endless;
    for (int p = 0; p < PlayerCount; ++p) {
      players[p].handLast = 6;
      players[p].seconds = 30;
      for (int s = 0; s < HandSlots; ++s) hands[p][s] = Tree;
    }
  }
  // Overwrites the whole queue, so nothing from an earlier case stays behind the new entries. An
  // entry with itemId 0 makes a gap. The index is not checked, so pass at most QueueEntries
  // entries.
  void Queue(int player, const std::vector<Entry>& entries) {
    for (int i = 0; i < QueueEntries; ++i) itemQueues[player][i] = ItemQueueEntry{0, 0, 0};
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      itemQueues[player][i] = ItemQueueEntry{uint8_t(e.itemId != 0), e.itemId, e.delay};
    }
  }
  // The queue as {itemId, delay} pairs, checking that used matches itemId.
  std::vector<std::pair<int, int>> Contents(int player) {
    std::vector<std::pair<int, int>> out;
    for (const ItemQueueEntry& e : itemQueues[player]) {
      EXPECT_EQ(e.used, e.itemId != 0 ? 1 : 0);
      if (e.itemId == 0) {
        EXPECT_EQ(e.delay, 0);
      }
      out.push_back({e.itemId, e.delay});
    }
    return out;
  }
  using Q = std::vector<std::pair<int, int>>;
};

TEST_F(ItemsTest, TimersAndDelaysCountDownToZero) {
  Queue(0, {{1, 150}, {2, 1}, {3, 0}});
  PlayerState& p = players[0];
  p.stopTimer = 1;
  p.cutMountainTimer = 2;
  p.cutWaterTimer = 900;
  p.cutWoodTimer = 0;
  p.cutDisasterTimer = 5;
  // An entry whose delay runs out, like item 2 going from 1 to 0, stays queued; counting down
  // never applies it.
  UpdateItemTimers();
  EXPECT_EQ(Contents(0), (Q{{1, 149}, {2, 0}, {3, 0}, {0, 0}, {0, 0}}));
  EXPECT_EQ(p.stopTimer, 0);
  EXPECT_EQ(p.cutMountainTimer, 1);
  EXPECT_EQ(p.cutWaterTimer, 899);
  EXPECT_EQ(p.cutWoodTimer, 0);
  EXPECT_EQ(p.cutDisasterTimer, 4);
  players[1].stopTimer = 3;  // the other player's are not touched
  UpdateItemTimers();
  EXPECT_EQ(players[1].stopTimer, 3);
}

TEST_F(ItemsTest, EffectsOfEveryItem) {
  struct Case {
    int16_t itemId;
    void (*check)(const PlayerState& buyer, const PlayerState& opponent);
  };
  // The constants' names don't tell the effect: cut_mt starts cutWaterTimer, and cut_wat takes 10
  // seconds off the opponent (30 to 20). Expected values start from 30 seconds and handLast 4 on
  // both sides.
  const Case cases[] = {
      {cut_mt + 1,
       [](const PlayerState&, const PlayerState& o) {
         EXPECT_EQ(o.cutWaterTimer, CutEffectSteps);
         EXPECT_EQ(o.cutMountainTimer, 0);
       }},
      {cut_wat + 1, [](const PlayerState&, const PlayerState& o) { EXPECT_EQ(o.seconds, 20); }},
      {time_10 + 1, [](const PlayerState&, const PlayerState& o) { EXPECT_EQ(o.seconds, 40); }},
      {hand_plus + 1, [](const PlayerState& b, const PlayerState&) { EXPECT_EQ(b.handLast, 5); }},
      {hand_minus + 1,
       [](const PlayerState& b, const PlayerState& o) {
         EXPECT_EQ(o.cutWoodTimer, CutEffectSteps);
         EXPECT_EQ(o.handLast, 4);
         EXPECT_EQ(b.handLast, 4);
       }},
      {cut_wod + 1, [](const PlayerState&, const PlayerState& o) { EXPECT_EQ(o.seconds, 10); }},
      {time_20 + 1, [](const PlayerState&, const PlayerState& o) { EXPECT_EQ(o.seconds, 50); }},
      {panic + 1, [](const PlayerState&, const PlayerState& o) { EXPECT_EQ(o.handLast, 3); }},
      {stop_5 + 1,
       [](const PlayerState& b, const PlayerState& o) {
         EXPECT_EQ(o.stopTimer, StopEffectSteps);
         EXPECT_EQ(b.stopTimer, 0);
       }},
      {cut_des + 1, [](const PlayerState&,
                       const PlayerState& o) { EXPECT_EQ(o.cutDisasterTimer, CutEffectSteps); }},
  };
  for (int buyer : {0, 1}) {
    for (const Case& c : cases) {
      SetUp();
      currentPlayer = int16_t(buyer);
      const int opponent = 1 - buyer;
      // 4 leaves room to move either way, so no limit hides an effect.
      players[0].handLast = players[1].handLast = 4;
      players[opponent].cutWaterTimer = 300;  // timers restart from the top
      Queue(buyer, {{c.itemId, 0}});
      ResolveQueueHead();
      SCOPED_TRACE(testing::Message() << "buyer " << buyer << " item " << c.itemId);
      c.check(players[buyer], players[opponent]);
      EXPECT_EQ(Contents(buyer), (Q{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}));
      // For the other items the planted 300 must survive, which shows that they leave this timer
      // alone.
      if (c.itemId != cut_mt + 1) {
        EXPECT_EQ(players[opponent].cutWaterTimer, 300);
      }
      EXPECT_EQ(players[buyer].seconds, 30);
    }
  }
}

TEST_F(ItemsTest, HandSizeItemsRespectTheirLimits) {
  const struct {
    int16_t itemId;
    int handLast, buyerAfter, opponentAfter;
  } cases[] = {
      {hand_plus + 1, 6, 6, 6}, {hand_plus + 1, 5, 6, 5}, {panic + 1, 1, 1, 1},
      {panic + 1, 2, 2, 1},     {panic + 1, 6, 6, 5},
  };
  for (const auto& c : cases) {
    SetUp();
    players[0].handLast = players[1].handLast = int16_t(c.handLast);
    Queue(0, {{c.itemId, 0}});
    ResolveQueueHead();
    EXPECT_EQ(players[0].handLast, c.buyerAfter) << c.itemId << " at " << c.handLast;
    EXPECT_EQ(players[1].handLast, c.opponentAfter) << c.itemId << " at " << c.handLast;
    for (int s = 0; s < HandSlots; ++s) {
      // handLast is the index of the last slot in use, so shrinking empties the slot it pointed
      // to: panic at 2 gives 1 and clears slot 2.
      const bool lost = c.opponentAfter < c.handLast && s == c.handLast;
      EXPECT_EQ(hands[1][s], lost ? Empty : Tree) << "slot " << s;
      EXPECT_EQ(hands[0][s], Tree);
    }
  }
}

TEST_F(ItemsTest, SameItemBoughtByBothCancelsAndBothQueuesClose) {
  Queue(0, {{stop_5 + 1, 0}, {cut_mt + 1, 20}});
  // The match is found behind another item and with 100 steps still to wait. The different delays,
  // 100 and 1, show which stop_5 was removed.
  Queue(1, {{time_10 + 1, 3}, {stop_5 + 1, 100}, {stop_5 + 1, 1}, {cut_des + 1, 9}});
  ResolveQueueHead();
  EXPECT_EQ(players[0].stopTimer, 0);
  EXPECT_EQ(players[1].stopTimer, 0);
  EXPECT_EQ(Contents(0), (Q{{cut_mt + 1, 20}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}));
  // Only the first of the opponent's two stop_5 goes; the second stays.
  EXPECT_EQ(Contents(1), (Q{{time_10 + 1, 3}, {stop_5 + 1, 1}, {cut_des + 1, 9}, {0, 0}, {0, 0}}));
}

TEST_F(ItemsTest, HeadWaitsForItsDelayAndQueueMovesUpAfterIt) {
  Queue(0, {{time_10 + 1, 1}, {cut_wat + 1, 0}, {time_20 + 1, 0}});
  Queue(1, {{0, 0}, {cut_des + 1, 5}});  // a gap that only a resolved head closes
  ResolveQueueHead();
  EXPECT_EQ(players[1].seconds, 30);
  EXPECT_EQ(Contents(1), (Q{{0, 0}, {cut_des + 1, 5}, {0, 0}, {0, 0}, {0, 0}}));

  UpdateItemTimers();
  ResolveQueueHead();
  EXPECT_EQ(players[1].seconds, 40);
  EXPECT_EQ(Contents(0), (Q{{cut_wat + 1, 0}, {time_20 + 1, 0}, {0, 0}, {0, 0}, {0, 0}}));
  EXPECT_EQ(Contents(1), (Q{{cut_des + 1, 5}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}));

  // One item per resolve, even with several run out.
  ResolveQueueHead();
  // cut_wat takes back the 10 seconds just given: 40 to 30.
  EXPECT_EQ(players[1].seconds, 30);
  EXPECT_EQ(Contents(0), (Q{{time_20 + 1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}));

  // An empty head does nothing.
  Queue(0, {});
  ResolveQueueHead();
  EXPECT_EQ(players[1].seconds, 30);
}

TEST_F(ItemsTest, TimeBoughtByPlayerTwoPassesAMinuteOnPlayerOnesClock) {
  players[0].seconds = 55;
  currentPlayer = 1;
  Queue(1, {{time_10 + 1, 0}});
  ResolveQueueHead();
  // 55 + 10 stays as 65; resolving an item does not carry into minutes.
  EXPECT_EQ(players[0].seconds, 65);
  EXPECT_EQ(players[0].minutes, 0);
  EXPECT_EQ(players[1].seconds, 30);
}

}  // namespace
