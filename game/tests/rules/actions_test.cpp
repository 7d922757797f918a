#include <gtest/gtest.h>

#include "fake_kit.h"
#include "game/actions.h"
#include "game/field.h"
#include "game/state.h"

namespace {

// Player p's action bit i is bound to scan code 10 + 8p + i.
int ScanCode(int player, int bit) {
  return 10 + 8 * player + bit;
}

class ActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameState();
    ResetFakeKit();
    keyRecordCount = 2;
    for (int p = 0; p < PlayerCount; ++p) {
      for (int i = 0; i < BindingsPerPlayer; ++i) keyTable[p][i] = {0, ScanCode(p, i)};
      for (int r = FieldFirst; r <= FieldLast; ++r) {
        for (int c = FieldFirst; c <= FieldLast; ++c) boards[p][r][c].age = IdleAge;
      }
      players[p].handLast = 6;
      players[p].fieldRow = players[p].fieldCol = 3;
    }
    variant = Endless;
  }
  // One call with these bits held by the current player.
  void Press(int32_t bits) {
    for (int i = 0; i < 8; ++i) SetKeyDown(ScanCode(currentPlayer, i), (bits >> i) & 1);
    HandlePlayerActions();
    for (int i = 0; i < 8; ++i) SetKeyDown(ScanCode(currentPlayer, i), false);
  }
  // A whole turn of the current player as the game loop runs it.
  void Turn(int32_t bits) {
    PlayerState& p = players[currentPlayer];
    if (p.cooldown > 0) --p.cooldown;
    UpdateFieldState();
    Press(bits);
  }
  // Places the card of slot 0 on the cursor cell, on a field cleared but for
  // that cell and the neighbours the card needs above it.
  void Play(int16_t card) {
    const int row = me.fieldRow, col = me.fieldCol;
    for (int r = FieldFirst; r <= FieldLast; ++r) {
      for (int c = FieldFirst; c <= FieldLast; ++c) {
        if (r != row || c != col) boards[0][r][c] = FieldCell{IdleAge, Empty, 0, 0};
      }
    }
    struct Support {
      int16_t cells[3];
    };
    Support support{{Forest, Forest, Forest}};  // six tree points, no water
    if (card == Water) support = {{Mountain, Empty, Empty}};
    if (card == Wetland || card == Village) support = {{Wetland, Wetland, Tree}};
    if (card >= Fire) support = {{Empty, Empty, Empty}};
    for (int i = 0; i < 3; ++i) boards[0][row - 1][col - 1 + i].type = support.cells[i];
    me.handCursor = 0;
    hands[0][0] = card;
    me.placing = 1;
    me.cooldown = 0;
    Press(ActionButtonA);
  }
  FieldCell& Cursor() { return boards[0][me.fieldRow][me.fieldCol]; }
  PlayerState& me = players[0];
};

TEST_F(ActionsTest, ChainScoreAndSecondsThroughAGame) {
  const struct {
    int16_t card, target;
    int chain, score, seconds;
    int16_t cell;
  } plays[] = {
      {Mountain, Empty, 0, 1, 1, Mountain},   // first card: chain stays 0
      {Desert, Empty, 1, 4, 3, Desert},       // follows Mountain
      {Water, Empty, 1, 2, 1, Water},         // does not follow Desert
      {Tree, Empty, 2, 3, 2, Tree},           // follows Water
      {Fire, Tree, 2, 4, 0, 100 + Tree},      // chain kept, no seconds
      {Forest, Empty, 1, 4, 3, Forest},       // after a calamity: max(1, 2 / 3)
      {Water, Mountain, 2, 0, 0, Waterfall},  // on a Mountain: chain + 1 always
      {Village, Empty, 3, 7, 3, Village},     // follows Water (prevCard, not Waterfall)
      {Flood, Wetland, 3, 6, 2, 200 + Wetland},
      {Tree, Mountain, 4, 0, 0, WoodedMountain},
      {Collapse, WoodedMountain, 4, 7, 3, 300 + WoodedMountain},
      {City, Empty, 1, 5, 4, City},  // 4 / 3 = 1
  };
  for (const auto& play : plays) {
    Cursor() = FieldCell{IdleAge, play.target, 0, 0};
    const int16_t score = me.score, seconds = me.seconds;
    Play(play.card);
    EXPECT_EQ(me.chain, play.chain) << "card " << play.card;
    EXPECT_EQ(me.score - score, play.score) << "card " << play.card;
    EXPECT_EQ(me.seconds - seconds, play.seconds) << "card " << play.card;
    EXPECT_EQ(Cursor().type, play.cell) << "card " << play.card;
    EXPECT_EQ(me.prevCard, play.card);
    EXPECT_EQ(me.placing, 0);
    EXPECT_EQ(hands[0][0], Empty);
    EXPECT_EQ(me.cooldown, 3);
    if (play.card >= Fire) {
      EXPECT_EQ(Cursor().age, 0);
      EXPECT_EQ(Cursor().floodSource, play.card == Flood ? 1 : 0);
      EXPECT_EQ(Cursor().collapseSource, play.card == Collapse ? 1 : 0);
    }
  }
  EXPECT_EQ(placedPoints, CardPoints[City]);
}

TEST_F(ActionsTest, SolitaireScoresWithoutSecondsAndScoreWrapsInSixteenBits) {
  variant = Solitaire;
  for (int16_t card : {Mountain, Desert}) {
    Cursor().type = Empty;
    Play(card);
  }
  EXPECT_EQ(me.score, 5);
  Cursor().type = Water;
  Play(Flood);
  EXPECT_EQ(me.seconds, 0);

  me.score = 32766;
  me.prevCard = Town;
  me.chain = 2;
  Cursor() = FieldCell{IdleAge, Empty, 0, 0};
  Play(City);  // 4 * 3 + 1
  EXPECT_EQ(me.score, int16_t(32766 + 13));
}

TEST_F(ActionsTest, ChainFollowersTable) {
  const struct {
    int16_t prev;
    std::initializer_list<int16_t> followers;
  } rows[] = {
      {Mountain, {Mountain, Desert, Water}},
      {Desert, {Mountain, Desert}},
      {Water, {Water, Tree, Wetland, Forest, Village, Town, City}},
      {Tree, {Tree, Forest, Village, Town, City}},
      {Wetland, {Water, Tree, Wetland, Village, Town, City}},
      {Forest, {Tree, Forest, Village, Town, City}},
      {Village, {Tree, Forest, Village, Town, City}},
      {Town, {Town, City}},
      {City, {City}},
      {Waterfall, {}},
      {Fire, {}},
      {Empty, {}},
  };
  for (const auto& row : rows) {
    for (int16_t next = 0; next < CardTypeCount; ++next) {
      bool expected = false;
      for (int16_t f : row.followers) expected = expected || f == next;
      EXPECT_EQ(ChainFollowers(row.prev, next), expected) << row.prev << " then " << next;
    }
  }
}

TEST_F(ActionsTest, CursorsMoveAndWrap) {
  const struct {
    int32_t bits;
    uint8_t placing, shop;
    int handCursor, row, col, item, cooldown;
  } cases[] = {
      // Browsing from hand slot 0, cell 3,3, item 0.
      {ActionLeft, 0, 0, 6, 3, 3, 0, 2},
      {ActionRight, 0, 0, 1, 3, 3, 0, 2},
      {ActionLeft | ActionRight, 0, 0, 0, 3, 3, 0, 2},
      {ActionUp | ActionDown, 0, 0, 0, 3, 3, 0, 0},  // nothing to move
      // Placing: Left and Right move along rows, Up and Down along columns.
      {ActionLeft, 1, 0, 0, 2, 3, 0, 2},
      {ActionRight | ActionDown, 1, 0, 0, 4, 4, 0, 2},
      {ActionUp, 1, 1, 0, 3, 2, 0, 2},  // placing before the shop
      // Shop.
      {ActionUp, 0, 1, 0, 3, 3, 9, 2},
      {ActionDown, 0, 1, 0, 3, 3, 1, 2},
      {0, 0, 0, 0, 3, 3, 0, 0},
  };
  for (const auto& c : cases) {
    me.handCursor = 0;
    me.fieldRow = me.fieldCol = 3;
    me.itemSel = 0;
    me.cooldown = 0;
    me.placing = c.placing;
    me.shopOpen = c.shop;
    Press(c.bits);
    EXPECT_EQ(me.handCursor, c.handCursor) << "bits " << c.bits;
    EXPECT_EQ(me.fieldRow, c.row) << "bits " << c.bits;
    EXPECT_EQ(me.fieldCol, c.col) << "bits " << c.bits;
    EXPECT_EQ(me.itemSel, c.item) << "bits " << c.bits;
    EXPECT_EQ(me.cooldown, c.cooldown) << "bits " << c.bits;
  }

  // Field and item cursors wrap at both ends.
  me.placing = 1;
  me.fieldRow = 5;
  me.fieldCol = 1;
  me.cooldown = 0;
  Press(ActionRight | ActionUp);
  EXPECT_EQ(me.fieldRow, 1);
  EXPECT_EQ(me.fieldCol, 5);
  me.placing = 0;
  me.shopOpen = 1;
  me.itemSel = 9;
  me.cooldown = 0;
  Press(ActionDown);
  EXPECT_EQ(me.itemSel, 0);

  // Left and Right together at either end of a shorter hand stay put.
  me.shopOpen = 0;
  me.handLast = 3;
  for (int16_t at : {0, 3}) {
    me.handCursor = at;
    me.cooldown = 0;
    Press(ActionLeft | ActionRight);
    EXPECT_EQ(me.handCursor, at);
  }
  me.handCursor = 3;
  me.cooldown = 0;
  Press(ActionRight);
  EXPECT_EQ(me.handCursor, 0);

  // A hand that shrank below the cursor puts it on slot 0 without a press.
  me.handCursor = 6;
  me.cooldown = 0;
  Press(0);
  EXPECT_EQ(me.handCursor, 0);
}

TEST_F(ActionsTest, UpOrDownWhilePlacingEndsTheCall) {
  hands[0][0] = Mountain;
  me.placing = 1;
  me.canPlay = 1;
  Press(ActionUp | ActionButtonA);
  EXPECT_EQ(me.fieldCol, 2);
  EXPECT_EQ(hands[0][0], Mountain);
  EXPECT_EQ(me.placing, 1);
  EXPECT_EQ(me.cooldown, 2);

  // Left does not end the call: ButtonB in the same call leaves placing.
  me.cooldown = 0;
  Press(ActionLeft | ActionButtonB);
  EXPECT_EQ(me.fieldRow, 2);
  EXPECT_EQ(me.placing, 0);
}

TEST_F(ActionsTest, GatesAndCooldownsSpaceTheActions) {
  me.cooldown = 1;
  Press(ActionRight);
  EXPECT_EQ(me.handCursor, 0);
  EXPECT_EQ(lastActions, ActionRight);
  me.cooldown = 0;
  me.stopTimer = 1;
  Press(ActionRight);
  EXPECT_EQ(me.handCursor, 0);
  me.stopTimer = 0;

  // Held Right moves on turns 1, 3, 5; held ButtonA acts on turns 1 and 4.
  int moves[6];
  for (int t = 0; t < 6; ++t) {
    Turn(ActionRight);
    moves[t] = me.handCursor;
  }
  EXPECT_EQ(std::vector<int>(moves, moves + 6), (std::vector<int>{1, 1, 2, 2, 3, 3}));
  me.handCursor = 0;
  hands[0][0] = Empty;
  int entered = 0;
  for (int t = 0; t < 6; ++t) {
    me.placing = 0;
    Turn(ActionButtonA);
    entered += me.placing;
    if (t == 0 || t == 3) {
      EXPECT_EQ(me.placing, 1) << t;
    }
  }
  EXPECT_EQ(entered, 2);
}

TEST_F(ActionsTest, EmptySlotEntersPlacingButNothingLands) {
  UpdateFieldState();
  Press(ActionButtonA);
  EXPECT_EQ(me.placing, 1);
  Turn(0);
  Turn(0);
  Turn(ActionButtonA);
  EXPECT_EQ(me.canPlay, 0);
  EXPECT_EQ(Cursor().type, Empty);
  EXPECT_EQ(me.placing, 1);
  Turn(0);
  Turn(0);
  Turn(ActionButtonB);
  EXPECT_EQ(me.placing, 0);
}

TEST_F(ActionsTest, ShopBuysIntoFirstFreeEntryWhenScoreReachesPrice) {
  twoPlayers = 1;
  const struct {
    int16_t score;
    uint8_t usedMask;  // bit i: entry i in use before the purchase
    int entry;         // -1: the press acts on the hand card instead
  } cases[] = {{70, 0x00, 0}, {69, 0x00, -1},  {200, 0x03, 2},
               {70, 0x1B, 2}, {500, 0x1F, -1}, {-5, 0x00, -1}};
  for (const auto& c : cases) {
    for (int i = 0; i < QueueEntries; ++i) {
      const bool used = (c.usedMask >> i) & 1;
      itemQueues[0][i] =
          ItemQueueEntry{uint8_t(used), int16_t(used ? 9 : 0), int16_t(used ? 4 : 0)};
    }
    me.score = c.score;
    me.shopOpen = 1;
    me.placing = 0;
    me.itemSel = hand_plus;  // price 70
    me.cooldown = 0;
    hands[0][0] = Tree;
    Press(ActionButtonA);
    EXPECT_EQ(me.cooldown, 3);
    if (c.entry < 0) {
      EXPECT_EQ(me.score, c.score);
      EXPECT_EQ(me.placing, 1);
      EXPECT_EQ(me.shopOpen, 1);
      for (int i = 0; i < QueueEntries; ++i) {
        EXPECT_EQ(itemQueues[0][i].used, (c.usedMask >> i) & 1);
      }
    } else {
      EXPECT_EQ(me.score, c.score - 70);
      EXPECT_EQ(me.shopOpen, 0);
      EXPECT_EQ(me.placing, 0);
      const ItemQueueEntry& e = itemQueues[0][c.entry];
      EXPECT_EQ(e.used, 1);
      EXPECT_EQ(e.itemId, hand_plus + 1);
      EXPECT_EQ(e.delay, ItemDelaySteps);
    }
  }
}

TEST_F(ActionsTest, ShopOpenedWhilePlacingWaitsForTheCard) {
  twoPlayers = 1;
  me.score = 100;
  hands[0][0] = Mountain;
  me.placing = 1;
  Press(ActionButtonC);
  EXPECT_EQ(me.shopOpen, 1);
  EXPECT_EQ(me.cooldown, 2);
  EXPECT_EQ(quitRequested, 0);
  me.cooldown = 0;
  me.canPlay = 1;
  Press(ActionButtonA);
  EXPECT_EQ(Cursor().type, Mountain);
  EXPECT_EQ(me.shopOpen, 1);
  EXPECT_EQ(itemQueues[0][0].used, 0);
  me.cooldown = 0;
  Press(ActionButtonA);
  EXPECT_EQ(itemQueues[0][0].itemId, cut_mt + 1);
  EXPECT_EQ(me.score, 100 + 1 - 20);  // the Mountain scored 1
  me.cooldown = 0;
  Press(ActionButtonC);
  EXPECT_EQ(me.shopOpen, 1);
  me.cooldown = 0;
  Press(ActionButtonC);
  EXPECT_EQ(me.shopOpen, 0);
}

TEST_F(ActionsTest, WholeFieldCalamities) {
  boards[0][1][1].type = Desert;
  boards[0][2][5].type = Tree;
  boards[0][4][2].type = Village;
  boards[0][5][5].type = City;
  boards[0][3][3].type = Water;       // not a typhoon target
  boards[0][1][2].type = 100 + Tree;  // already struck
  boards[0][0][1].type = Tree;        // border: never struck
  me.chain = 3;
  hands[0][2] = Typhoon;
  me.handCursor = 2;
  UpdateFieldState();
  ASSERT_EQ(me.canPlay, 1);
  Press(ActionButtonA);
  EXPECT_EQ(me.score, 20);
  EXPECT_EQ(me.seconds, 8);
  EXPECT_EQ(boards[0][1][1].type, 400 + Desert);
  EXPECT_EQ(boards[0][2][5].type, 400 + Tree);
  EXPECT_EQ(boards[0][4][2].type, 400 + Village);
  EXPECT_EQ(boards[0][5][5].type, 400 + City);
  EXPECT_EQ(boards[0][5][5].age, 0);
  EXPECT_EQ(boards[0][3][3].type, Water);
  EXPECT_EQ(boards[0][1][2].type, 100 + Tree);
  EXPECT_EQ(boards[0][0][1].type, Tree);
  EXPECT_EQ(me.chain, 3);
  EXPECT_EQ(me.prevCard, Typhoon);
  EXPECT_EQ(hands[0][2], Empty);
  EXPECT_EQ(me.placing, 0);

  // Drought with none of its types: used up, nothing scored.
  hands[0][2] = Drought;
  me.cooldown = 0;
  UpdateFieldState();
  Press(ActionButtonA);
  EXPECT_EQ(hands[0][2], Empty);
  EXPECT_EQ(me.score, 20 + 5);  // the Water at 3,3 only
  EXPECT_EQ(boards[0][3][3].type, 500 + Water);

  // A Village in the hand: Typhoon plays nothing, only the cooldown is set.
  hands[0][2] = Typhoon;
  hands[0][6] = Village;
  me.cooldown = 0;
  UpdateFieldState();
  Press(ActionButtonA);
  EXPECT_EQ(hands[0][2], Typhoon);
  EXPECT_EQ(me.placing, 0);
  EXPECT_EQ(me.cooldown, 3);

  // A Typhoon that came into the slot while placing is used up without effect.
  hands[0][6] = Empty;
  me.placing = 1;
  me.cooldown = 0;
  UpdateFieldState();
  const int16_t score = me.score;
  Press(ActionButtonA);
  EXPECT_EQ(hands[0][2], Empty);
  EXPECT_EQ(me.prevCard, Typhoon);
  EXPECT_EQ(me.placing, 0);
  EXPECT_EQ(me.score, score);
}

TEST_F(ActionsTest, ButtonCAndButtonDPerMode) {
  const struct {
    uint8_t two, v;
    int32_t bits;
    int quit, shop, cooldown, seconds;
    int16_t slot;
  } cases[] = {
      {0, Solitaire, ActionButtonC, 1, 0, 0, 30, Tree},
      {0, Endless, ActionButtonC | ActionButtonD, 0, 0, 0, 30, Tree},  // C ends the call
      {1, Endless, ActionButtonC, 0, 1, 2, 30, Tree},
      {0, Solitaire, ActionButtonD, 0, 0, 2, 30, Tree},
      {0, Endless, ActionButtonD, 0, 0, 2, 25, Empty},
      {1, Endless, ActionButtonD, 0, 0, 2, 25, Empty},
  };
  for (const auto& c : cases) {
    twoPlayers = c.two;
    variant = c.v;
    quitRequested = 0;
    me.shopOpen = 0;
    me.cooldown = 0;
    me.seconds = 30;
    hands[0][0] = Tree;
    Press(c.bits);
    EXPECT_EQ(quitRequested, c.quit) << int(c.two) << int(c.v) << " " << c.bits;
    EXPECT_EQ(me.shopOpen, c.shop) << int(c.two) << int(c.v) << " " << c.bits;
    EXPECT_EQ(me.cooldown, c.cooldown) << int(c.two) << int(c.v) << " " << c.bits;
    EXPECT_EQ(me.seconds, c.seconds) << int(c.two) << int(c.v) << " " << c.bits;
    EXPECT_EQ(hands[0][0], c.slot) << int(c.two) << int(c.v) << " " << c.bits;
  }
  // A discard costs seconds even from an empty slot, and keeps placing.
  variant = Endless;
  me.placing = 1;
  me.cooldown = 0;
  me.seconds = 30;
  hands[0][0] = Empty;
  Press(ActionButtonD);
  EXPECT_EQ(me.seconds, 25);
  EXPECT_EQ(me.placing, 1);
}

TEST_F(ActionsTest, MoveWithButtonAJudgesTheNewCardOrCell) {
  // Placing a Tree: 3,3 lies by a Wetland, 4,3 does not.
  boards[0][2][3].type = Wetland;
  hands[0][0] = Tree;
  me.placing = 1;
  UpdateFieldState();
  ASSERT_EQ(me.canPlay, 1);
  Press(ActionRight | ActionButtonA);
  EXPECT_EQ(me.fieldRow, 4);
  EXPECT_EQ(boards[0][4][3].type, Empty);
  EXPECT_EQ(hands[0][0], Tree);
  EXPECT_EQ(me.placing, 1);
  EXPECT_EQ(me.canPlay, 0);

  // Moving back onto an allowed cell places there.
  me.cooldown = 0;
  UpdateFieldState();
  Press(ActionLeft | ActionButtonA);
  EXPECT_EQ(boards[0][3][3].type, Tree);
  EXPECT_EQ(me.placing, 0);

  // Browsing: from an allowed Mountain to a Typhoon that a Village forbids.
  me.handCursor = 0;
  me.fieldRow = 1;
  hands[0][0] = Mountain;
  hands[0][1] = Typhoon;
  hands[0][2] = Village;
  me.cooldown = 0;
  UpdateFieldState();
  ASSERT_EQ(me.canPlay, 1);
  Press(ActionRight | ActionButtonA);
  EXPECT_EQ(me.handCursor, 1);
  EXPECT_EQ(hands[0][1], Typhoon);
  EXPECT_EQ(me.prevCard, Tree);
}

TEST_F(ActionsTest, SecondPlayerActsOnItsOwnRecords) {
  twoPlayers = 1;
  currentPlayer = 1;
  hands[1][0] = Mountain;
  players[1].placing = 1;
  players[1].canPlay = 1;
  Press(ActionButtonA);
  EXPECT_EQ(boards[1][3][3].type, Mountain);
  EXPECT_EQ(boards[0][3][3].type, Empty);
  EXPECT_EQ(players[1].score, 1);
  EXPECT_EQ(me.score, 0);
  EXPECT_EQ(hands[1][0], Empty);
}

}  // namespace

namespace {

TEST_F(ActionsTest, CardIsJudgedOnTheFieldAsTheCalamitiesLeftIt) {
  // A Fire card aimed at a Tree that the burning Tree beside it sets on
  // fire in this very step: the card cannot land on the burning cell.
  boards[0][3][3].type = Tree;
  boards[0][3][2] = FieldCell{SpreadAge - 1, 100 + Tree, 0, 0};
  hands[0][0] = Fire;
  me.placing = 1;
  Turn(ActionButtonA);
  EXPECT_EQ(boards[0][3][3].type, 100 + Tree);
  EXPECT_EQ(hands[0][0], Fire);
  EXPECT_EQ(me.placing, 1);
  EXPECT_EQ(me.canPlay, 0);

  // A cell that resolves to Empty in this step takes a terrain card at once.
  hands[0][0] = Mountain;
  boards[0][3][3].age = ResolveAge - 1;
  me.cooldown = 0;
  Turn(ActionButtonA);
  EXPECT_EQ(boards[0][3][3].type, Mountain);
  EXPECT_EQ(me.placing, 0);
}

}  // namespace
