/*
 * Checks the field rules: what the nine cells around the cursor add up to, whether the selected
 * card may be played there, and how calamities age, spread and resolve. Tests lay out cells on a
 * fresh board and call the rule functions directly, or go through UpdateFieldState, which judges
 * placement before it steps calamities. A cell's type carries both facts: the hundreds digit is
 * the calamity and the rest is the terrain beneath, so 100 + Tree is a burning tree. Boards and
 * player records are globals, so cases in a loop call NewBoard first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fake_kit.h"
#include "game/field.h"
#include "game/state.h"

namespace {

struct Cell {
  int row, col;
  int16_t type;
};

class FieldTest : public ::testing::Test {
 protected:
  void SetUp() override { NewBoard(); }
  // The board and record of a new game for player 0.
  void NewBoard() {
    ResetGameState();
    for (int p = 0; p < PlayerCount; ++p) {
      // Only the inner cells become idle. A plain cell younger than ResolveAge is aged like a
      // struck one and ends up Empty (see Tree in ResolveTable), so terrain put on a board without
      // this would vanish. Border cells keep the age the reset gave them.
      for (int r = FieldFirst; r <= FieldLast; ++r) {
        for (int c = FieldFirst; c <= FieldLast; ++c) boards[p][r][c].age = IdleAge;
      }
      players[p].handLast = 6;
      players[p].fieldRow = players[p].fieldCol = 3;
    }
    // Spreading earns seconds only in Endless, so the tests that check seconds rely on this
    // default.
    variant = Endless;
  }
  FieldCell& At(int r, int c) { return boards[0][r][c]; }
  void Put(const std::vector<Cell>& cells) {
    for (const Cell& c : cells) At(c.row, c.col).type = c.type;
  }
  // A calamity of the given type struck this cell as a card: age 0.
  void Strike(int r, int c, int16_t type) {
    At(r, c).type = type;
    At(r, c).age = 0;
    // Flood and collapse spread only from a cell that carries its source flag. Fire has no such
    // flag and goes on spreading from the cells it has caught.
    if (type / 100 == FloodCalamity) At(r, c).floodSource = 1;
    if (type / 100 == CollapseCalamity) At(r, c).collapseSource = 1;
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) StepCalamities();
  }
  // Bound once to the global record; NewBoard resets that record in place, so the reference stays
  // valid.
  PlayerState& me = players[0];
};

TEST_F(FieldTest, SummaryCountsEachTypeAtTheCursor) {
  // A type can feed several totals: Waterfall counts as mountain and water, Village as tree and
  // settlement. Wetland and Forest are worth 2 points of their kind. Once a calamity is on the
  // cell, its terrain counts for nothing.
  const struct {
    int16_t type;
    int mountain, desert, water, tree, settlement, town;
  } cases[] = {
      {Empty, 0, 0, 0, 0, 0, 0},
      {Mountain, 1, 0, 0, 0, 0, 0},
      {Desert, 0, 1, 0, 0, 0, 0},
      {Water, 0, 0, 1, 0, 0, 0},
      {Tree, 0, 0, 0, 1, 0, 0},
      {Waterfall, 1, 0, 1, 0, 0, 0},
      {Wetland, 0, 0, 2, 0, 0, 0},
      {Forest, 0, 0, 0, 2, 0, 0},
      {Village, 0, 0, 0, 1, 1, 0},
      {Town, 0, 0, 0, 0, 1, 1},
      {City, 0, 0, 0, 0, 1, 1},
      {WoodedMountain, 1, 0, 0, 1, 0, 0},
      {100 + Tree, 0, 0, 0, 0, 0, 0},
      {200 + Water, 0, 0, 0, 0, 0, 0},
      {500 + Waterfall, 0, 0, 0, 0, 0, 0},
      {100, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    NewBoard();
    // Every total starts out wrong, so a summary that added to old values or skipped a field would
    // fail, even for Empty.
    me.nearMountain = me.nearDesert = me.nearSettlement = me.nearTown = 1;
    me.waterCount = me.treeCount = 9;  // rebuilt from nothing
    Put({{3, 3, c.type}});
    SummarizeNeighbourhood();
    EXPECT_EQ(me.nearMountain, c.mountain) << "type " << c.type;
    EXPECT_EQ(me.nearDesert, c.desert) << "type " << c.type;
    EXPECT_EQ(me.waterCount, c.water) << "type " << c.type;
    EXPECT_EQ(me.treeCount, c.tree) << "type " << c.type;
    EXPECT_EQ(me.nearSettlement, c.settlement) << "type " << c.type;
    EXPECT_EQ(me.nearTown, c.town) << "type " << c.type;
  }
}

TEST_F(FieldTest, SummaryCoversNineCellsAndNothingOfTheBorder) {
  for (int r = FieldFirst; r <= FieldLast; ++r) {
    for (int c = FieldFirst; c <= FieldLast; ++c) At(r, c).type = Wetland;
  }
  boards[0][0][0].type = 100;  // a border fire counts nothing
  // With Wetland worth 2, a corner sees 4 field cells and gets 8, an edge sees 6 and gets 12, and
  // the centre sees all 9 and gets 18. The burning border cell touches only 1,1.
  const struct {
    int row, col, water;
  } cases[] = {{1, 1, 8}, {5, 5, 8}, {1, 5, 8}, {1, 3, 12}, {3, 5, 12}, {3, 3, 18}};
  for (const auto& c : cases) {
    me.fieldRow = int16_t(c.row);
    me.fieldCol = int16_t(c.col);
    SummarizeNeighbourhood();
    EXPECT_EQ(me.waterCount, c.water) << c.row << "," << c.col;
  }
  // The other player's board is not read.
  NewBoard();
  boards[1][3][3].type = Forest;
  SummarizeNeighbourhood();
  EXPECT_EQ(me.treeCount, 0);
}

TEST_F(FieldTest, PlacementTable) {
  struct Case {
    const char* what;
    std::vector<Cell> cells;  // the cursor is at 3,3
    int16_t card;
    int canPlay;
  };
  // Cases come mostly in pairs on either side of a limit, counted in points rather than cells. Two
  // Forests and a Tree give 2 + 2 + 1 = 5, enough for a City, while two Forests give 4 and fail.
  // Tree, Village and WoodedMountain give 1 + 1 + 1 = 3, enough for a Forest. A nearby Desert
  // blocks Water on an empty cell but not on a Mountain.
  const Case cases[] = {
      {"empty slot", {}, Empty, 0},
      {"mountain anywhere empty", {}, Mountain, 1},
      {"mountain on a tree", {{3, 3, Tree}}, Mountain, 0},
      {"terrain on a burning cell", {{3, 3, 100 + Tree}}, Mountain, 0},
      {"desert alone", {}, Desert, 1},
      {"desert by water", {{2, 2, Water}}, Desert, 0},
      {"desert by waterfall", {{4, 4, Waterfall}}, Desert, 0},
      {"desert by wetland", {{3, 4, Wetland}}, Desert, 0},
      {"desert by flooded water", {{3, 4, 200 + Water}}, Desert, 1},
      {"tree alone", {}, Tree, 0},
      {"tree by wetland", {{2, 3, Wetland}}, Tree, 1},
      {"tree by tree", {{2, 3, Tree}}, Tree, 1},
      {"tree on mountain", {{3, 3, Mountain}}, Tree, 1},
      {"tree on mountain by desert", {{3, 3, Mountain}, {2, 3, Desert}}, Tree, 1},
      {"water by mountain", {{2, 2, Mountain}}, Water, 1},
      {"water by mountain and desert", {{2, 2, Mountain}, {4, 4, Desert}}, Water, 0},
      {"water on mountain by desert", {{3, 3, Mountain}, {4, 4, Desert}}, Water, 1},
      {"water alone", {}, Water, 0},
      {"water on a tree", {{3, 3, Tree}}, Water, 0},
      {"wetland by three water", {{2, 2, Water}, {2, 3, Water}, {2, 4, Water}}, Wetland, 1},
      {"wetland by two water", {{2, 2, Water}, {2, 3, Water}}, Wetland, 0},
      {"wetland by water and desert",
       {{2, 2, Wetland}, {2, 3, Wetland}, {4, 4, Desert}},
       Wetland,
       0},
      {"forest by three trees", {{2, 2, Tree}, {2, 3, Village}, {4, 4, WoodedMountain}}, Forest, 1},
      {"forest by two trees", {{2, 2, Forest}}, Forest, 0},
      {"village by water and tree", {{2, 2, Water}, {4, 4, Tree}}, Village, 1},
      {"village by water only", {{2, 2, Wetland}}, Village, 0},
      {"town by four water", {{2, 2, Water}, {2, 3, Water}, {2, 4, Water}, {4, 4, Water}}, Town, 1},
      {"town by three water", {{2, 2, Water}, {2, 3, Water}, {2, 4, Water}}, Town, 0},
      {"town by water, trees, village", {{2, 2, Water}, {2, 3, Tree}, {2, 4, Village}}, Town, 1},
      {"town by water and trees", {{2, 2, Water}, {2, 3, Forest}}, Town, 0},
      {"city by five tree points", {{2, 2, Forest}, {2, 3, Forest}, {2, 4, Tree}}, City, 1},
      {"city by four tree points", {{2, 2, Forest}, {2, 3, Forest}}, City, 0},
      {"city by water, tree, town", {{2, 2, Water}, {2, 3, Tree}, {4, 4, Town}}, City, 1},
      {"city by water, tree, village", {{2, 2, Water}, {2, 3, Tree}, {4, 4, Village}}, City, 0},
      {"fire on empty", {}, Fire, 0},
      {"fire on tree", {{3, 3, Tree}}, Fire, 1},
      {"fire on forest", {{3, 3, Forest}}, Fire, 1},
      {"fire on wooded mountain", {{3, 3, WoodedMountain}}, Fire, 1},
      {"fire on village", {{3, 3, Village}}, Fire, 0},
      {"fire on a burning tree", {{3, 3, 100 + Tree}}, Fire, 0},
      {"flood on water", {{3, 3, Water}}, Flood, 1},
      {"flood on waterfall", {{3, 3, Waterfall}}, Flood, 1},
      {"flood on wetland", {{3, 3, Wetland}}, Flood, 1},
      {"flood on tree", {{3, 3, Tree}}, Flood, 0},
      {"collapse on mountain", {{3, 3, Mountain}}, Collapse, 1},
      {"collapse on waterfall", {{3, 3, Waterfall}}, Collapse, 1},
      {"collapse on wooded mountain", {{3, 3, WoodedMountain}}, Collapse, 1},
      {"collapse on desert", {{3, 3, Desert}}, Collapse, 0},
      {"typhoon with no settlement in hand", {{3, 3, 100 + Tree}}, Typhoon, 1},
      {"drought with no water in hand", {}, Drought, 1},
  };
  for (const Case& c : cases) {
    NewBoard();
    Put(c.cells);
    me.handCursor = 2;
    hands[0][2] = c.card;
    // Starts from the opposite answer, so CheckPlacement must write the result both when it allows
    // the card and when it refuses.
    me.canPlay = uint8_t(1 - c.canPlay);
    // The summary has to come first, because CheckPlacement reads the totals it leaves in the
    // player record.
    SummarizeNeighbourhood();
    CheckPlacement();
    EXPECT_EQ(me.canPlay, c.canPlay) << c.what;
  }
}

TEST_F(FieldTest, WholeFieldCalamitiesLookAtTheUsableHand) {
  // The usable hand is slots 0 to handLast inclusive. Wetland in slot 1 with handLast 1 blocks
  // Drought, but Town in slot 4 with handLast 3 does not block Typhoon. Settlements matter only to
  // Typhoon and water cards only to Drought.
  const struct {
    int16_t card, other;
    int slot, handLast, canPlay;
  } cases[] = {
      {Typhoon, City, 0, 6, 0},  {Typhoon, Village, 6, 6, 0}, {Typhoon, Town, 4, 3, 1},
      {Typhoon, Water, 1, 6, 1}, {Drought, Water, 5, 6, 0},   {Drought, Wetland, 1, 1, 0},
      {Drought, Water, 6, 5, 1}, {Drought, City, 1, 6, 1},
  };
  for (const auto& c : cases) {
    NewBoard();
    me.handLast = int16_t(c.handLast);
    me.handCursor = 0;
    me.fieldRow = 1;  // wherever the cursor stands
    hands[0][0] = c.card;
    hands[0][c.slot] = c.other;
    // With slot 0 the blocking card has just overwritten the calamity, so the calamity moves to
    // slot 3 and the cursor follows it.
    if (c.slot == 0) hands[0][3] = c.card, me.handCursor = 3;
    CheckPlacement();
    EXPECT_EQ(me.canPlay, c.canPlay) << c.card << " with " << c.other << " in slot " << c.slot;
  }
}

TEST_F(FieldTest, FireSpreadsAtSevenAndResolvesAtFifteen) {
  for (uint8_t v : {Solitaire, Endless}) {
    NewBoard();
    variant = v;
    // A nonzero chain makes its share of the score visible: each cell that catches fire is worth
    // chain + 2, here 5, so four cells give 20.
    me.chain = 3;
    Put({{2, 3, Tree},
         {3, 2, Forest},
         {3, 4, Village},
         {4, 3, WoodedMountain},
         {2, 2, Tree},
         {3, 5, Tree}});
    Strike(3, 3, 100 + Tree);
    Steps(6);
    EXPECT_EQ(At(2, 3).type, Tree);
    Steps(1);  // step S + 7
    EXPECT_EQ(At(3, 3).age, 7);
    EXPECT_EQ(At(2, 3).type, 100 + Tree);
    EXPECT_EQ(At(3, 2).type, 100 + Forest);
    EXPECT_EQ(At(3, 4).type, 100 + Village);
    EXPECT_EQ(At(4, 3).type, 100 + WoodedMountain);
    // The pass runs row by row, left to right. The cells above and to the left were visited before
    // the centre spread and stay at age 0; those to the right and below are still to come and
    // reach 1 in the same step.
    EXPECT_EQ(At(2, 2).type, Tree);  // diagonals do not catch
    // Cells visited later in the same pass have aged once already.
    EXPECT_EQ(At(2, 3).age, 0);
    EXPECT_EQ(At(3, 2).age, 0);
    EXPECT_EQ(At(3, 4).age, 1);
    EXPECT_EQ(At(4, 3).age, 1);
    EXPECT_EQ(me.score, 4 * (3 + 2));
    EXPECT_EQ(me.seconds, v == Endless ? 4 : 0);

    Steps(6);  // S + 13: the right neighbour, one step ahead, spreads on
    EXPECT_EQ(At(3, 5).type, 100 + Tree);
    // The centre was struck at age 0, so it reaches 15 and clears now. The upper neighbour caught
    // fire at step 7 and is only at age 8.
    Steps(2);  // S + 15
    EXPECT_EQ(At(3, 3).type, Empty);
    EXPECT_EQ(At(3, 3).age, ResolveAge);
    EXPECT_EQ(At(2, 3).type, 100 + Tree);
    // The right and lower cells had age 1 at step 7, so 14 more steps bring them to 15. The upper
    // and left cells started from 0 and need step 22.
    Steps(6);  // S + 21: the right and lower neighbours resolve a step sooner
    EXPECT_EQ(At(3, 4).type, Empty);
    EXPECT_EQ(At(4, 3).type, Mountain);
    EXPECT_EQ(At(2, 3).type, 100 + Tree);
    Steps(1);
    EXPECT_EQ(At(2, 3).type, Empty);
    EXPECT_EQ(At(3, 2).type, Empty);
  }
}

TEST_F(FieldTest, BurningForestSetsEveryDryNeighbourOnFireOnce) {
  // A burning Forest ignites bare ground and even border cells, where a burning Tree needs
  // something wooded. All four neighbours of the corner catch, and the two on the border score as
  // well: 4 * 2.
  Put({{1, 2, Tree}, {2, 1, Desert}});
  Strike(1, 1, 100 + Forest);
  Steps(7);
  EXPECT_EQ(boards[0][0][1].type, 100);  // border cells above and to the left
  EXPECT_EQ(boards[0][1][0].type, 100);
  EXPECT_EQ(At(1, 2).type, 100 + Tree);  // caught once, not twice
  EXPECT_EQ(At(2, 1).type, 100 + Desert);
  EXPECT_EQ(me.score, 4 * 2);
  EXPECT_EQ(me.seconds, 4);

  // An empty cell set on fire burns to Empty; the border is never aged.
  NewBoard();
  Strike(3, 3, 100 + Forest);
  Put({{3, 4, 200 + Water}});
  // At age 3 the flooded cell is only at 10 when the Forest spreads, so it is still struck and
  // must be passed over. That leaves three neighbours to score.
  At(3, 4).age = 3;
  Steps(7);
  EXPECT_EQ(At(2, 3).type, 100);
  EXPECT_EQ(At(3, 4).type, 200 + Water);  // already struck: untouched
  Steps(15);
  EXPECT_EQ(At(2, 3).type, Empty);
  EXPECT_EQ(me.score, 3 * 2);

  NewBoard();
  Strike(1, 1, 100 + Forest);
  Steps(30);
  // The burning border cell keeps both its type and its age through 30 steps, because the pass
  // visits inner cells only.
  EXPECT_EQ(boards[0][0][1].type, 100);
  EXPECT_EQ(boards[0][0][1].age, 0);
}

TEST_F(FieldTest, TwoFiresNextToOneTreeScoreOnce) {
  Put({{2, 3, Tree}});
  Strike(2, 2, 100 + Tree);
  Strike(2, 4, 100 + Tree);
  // Both fires reach age 7 in the same pass. The left one is visited first and ignites the tree,
  // so the right one finds it already burning and adds no score or seconds.
  Steps(7);
  EXPECT_EQ(At(2, 3).type, 100 + Tree);
  EXPECT_EQ(me.score, 2);
  EXPECT_EQ(me.seconds, 1);
}

TEST_F(FieldTest, FloodAndCollapseSpreadOneRingFromTheirSource) {
  Put({{2, 3, Wetland}, {3, 2, Mountain}, {3, 4, Tree}, {3, 5, Water}, {1, 3, Water}});
  Strike(3, 3, 200 + Water);
  Steps(7);
  EXPECT_EQ(At(2, 3).type, 200 + Wetland);
  EXPECT_EQ(At(3, 2).type, Mountain);
  EXPECT_EQ(At(3, 4).type, 200 + Tree);
  EXPECT_EQ(At(4, 3).type, Empty);
  EXPECT_EQ(At(2, 3).floodSource, 0);
  // Two cells are flooded, at 3 points and 2 seconds each with no chain. The Mountain and the
  // Empty cell do not take the flood.
  EXPECT_EQ(me.score, 2 * 3);
  EXPECT_EQ(me.seconds, 2 * 2);
  // Step 15 resolves the source, which goes back to Water and loses its flag.
  Steps(8);
  EXPECT_EQ(At(3, 3).type, Water);
  EXPECT_EQ(At(3, 3).floodSource, 0);
  // By step 25 the flooded neighbours have passed age 7 without spreading, since they carry no
  // source flag, and have resolved: Wetland survives and the Tree is gone.
  Steps(10);
  EXPECT_EQ(At(3, 5).type, Water);  // the second ring stays dry
  EXPECT_EQ(At(1, 3).type, Water);
  EXPECT_EQ(At(2, 3).type, Wetland);
  EXPECT_EQ(At(3, 4).type, Empty);

  NewBoard();
  Put({{2, 3, Desert}, {3, 2, WoodedMountain}, {3, 4, Water}, {3, 5, Mountain}});
  Strike(3, 3, 300 + Mountain);
  Steps(7);
  EXPECT_EQ(At(2, 3).type, Desert);
  EXPECT_EQ(At(3, 2).type, 300 + WoodedMountain);
  EXPECT_EQ(At(3, 4).type, 300 + Water);
  EXPECT_EQ(At(4, 3).type, Empty);
  // Collapse takes the WoodedMountain and the Water but not the Desert, and earns 3 seconds for
  // each cell.
  EXPECT_EQ(me.seconds, 2 * 3);
  Steps(20);
  EXPECT_EQ(At(3, 3).type, Empty);
  EXPECT_EQ(At(3, 3).collapseSource, 0);
  EXPECT_EQ(At(3, 2).type, Empty);
  EXPECT_EQ(At(3, 5).type, Mountain);

  // Without the source flag, and for typhoon and drought, nothing spreads.
  for (int16_t type : {200 + Water, 300 + Mountain, 400 + Tree, 500 + Tree}) {
    NewBoard();
    Put({{2, 3, Water}, {3, 4, Tree}, {4, 3, Mountain}});
    // The type is set directly because Strike would raise the source flag for the flood and
    // collapse cases.
    At(3, 3).type = type;
    At(3, 3).age = 0;
    Steps(7);
    EXPECT_EQ(At(2, 3).type, Water) << type;
    EXPECT_EQ(At(3, 4).type, Tree) << type;
    EXPECT_EQ(At(4, 3).type, Mountain) << type;
    EXPECT_EQ(me.score, 0) << type;
  }
}

TEST_F(FieldTest, ResolveTable) {
  // Resolving strips the calamity and decides what remains. Fire and flood take the trees off a
  // WoodedMountain, drought dries a Waterfall to its Mountain, and flooded water cells return to
  // what they were. The other rows, including plain Tree and the unknown 999, end as Empty.
  const struct {
    int16_t type, becomes;
  } cases[] = {
      {100 + WoodedMountain, Mountain},
      {200 + WoodedMountain, Mountain},
      {500 + Waterfall, Mountain},
      {200 + Water, Water},
      {200 + Waterfall, Waterfall},
      {200 + Wetland, Wetland},
      {300 + Mountain, Empty},
      {300 + WoodedMountain, Empty},
      {100 + Tree, Empty},
      {100, Empty},
      {400 + City, Empty},
      {500 + Water, Empty},
      {Tree, Empty},
      {999, Empty},
  };
  for (const auto& c : cases) {
    NewBoard();
    At(2, 2).type = c.type;
    At(2, 2).age = ResolveAge - 1;
    // Both flags are raised whatever the type, to show that resolving clears them regardless of
    // which calamity it was.
    At(2, 2).floodSource = At(2, 2).collapseSource = 1;
    StepCalamities();
    EXPECT_EQ(At(2, 2).type, c.becomes) << c.type;
    EXPECT_EQ(At(2, 2).age, ResolveAge);
    EXPECT_EQ(At(2, 2).floodSource, 0);
    EXPECT_EQ(At(2, 2).collapseSource, 0);
  }
}

TEST_F(FieldTest, PlacementIsJudgedBeforeCalamitiesStep) {
  Strike(3, 3, 100 + Tree);
  At(3, 3).age = ResolveAge - 1;
  hands[0][0] = Mountain;
  UpdateFieldState();
  EXPECT_EQ(me.canPlay, 0);  // judged on the burning cell
  EXPECT_EQ(At(3, 3).type, Empty);
  // The first update emptied the cell only after judging it, so the Mountain becomes playable one
  // update later.
  UpdateFieldState();
  EXPECT_EQ(me.canPlay, 1);

  // The second player's turn works on the second board only.
  currentPlayer = 1;
  boards[1][3][3] = FieldCell{0, Tree, 0, 0};  // any cell below 15 ages
  hands[1][0] = Fire;
  UpdateFieldState();
  EXPECT_EQ(players[1].canPlay, 1);
  // This 1 is left from player 0's last update. Player 0's cell also keeps its age, so only the
  // current player's board was stepped.
  EXPECT_EQ(players[0].canPlay, 1);
  EXPECT_EQ(boards[1][3][3].type, Tree);
  EXPECT_EQ(boards[1][3][3].age, 1);
  EXPECT_EQ(At(3, 3).age, ResolveAge);
}

}  // namespace
