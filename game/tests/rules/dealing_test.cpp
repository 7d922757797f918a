/*
 * Checks which card DealCard hands out, how it asks for random numbers and when it lowers
 * deckCounts. Tests load a deck with UseDeck, script the draws, deal, and then inspect the card,
 * the counts and the recorded random arguments. Deck, hands and timers are globals shared by both
 * players, while the hand and timer filters apply only to the player being dealt to.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "fake_kit.h"
#include "game/dealing.h"
#include "game/state.h"

namespace {

class DealingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameState();
    ResetFakeKit();
  }
  // Copies the starting counts, because dealing from the Solitaire deck lowers deckCounts and the
  // initial table must stay intact for the comparisons.
  void UseDeck(uint8_t v) {
    variant = v;
    std::memcpy(deckCounts, InitialDeckCounts[v], sizeof deckCounts);
  }
  int Total() const { return std::accumulate(deckCounts, deckCounts + DeckTypeCount, 0); }
};

// The first value of each type's run in the Endless deck (45 cards).
TEST_F(DealingTest, RandomValueWalksTheTypesInOrder) {
  UseDeck(Endless);
  const struct {
    int r;
    int16_t card;
  } cases[] = {{0, Mountain}, {5, Mountain},  {6, Desert},   {7, Water},   {14, Tree}, {22, Tree},
               {23, Wetland}, {25, Forest},   {27, Village}, {30, Town},   {32, City}, {33, Fire},
               {36, Flood},   {39, Collapse}, {43, Typhoon}, {44, Drought}};
  for (const auto& c : cases) {
    ResetFakeKit();
    // The draw covers 0 to 44, and each type owns as many numbers as it has cards. Mountain holds
    // 0 to 5, so 6 is the single Desert and 7 the first Water.
    ScriptRandom({c.r});
    EXPECT_EQ(DealCard(0), c.card) << "r = " << c.r;
    EXPECT_EQ(RandomCalls(), std::vector<int>{44});
  }
  EXPECT_EQ(std::memcmp(deckCounts, InitialDeckCounts[Endless], sizeof deckCounts), 0);
}

TEST_F(DealingTest, SolitaireDeckRunsOutAndEndlessDeckNeverChanges) {
  UseDeck(Solitaire);
  int dealt[DeckTypeCount] = {};
  for (int i = 0; i < 37; ++i) {
    const int16_t card = DealCard(0);
    // The range check must be fatal, since card indexes dealt on the next step.
    ASSERT_GE(card, Mountain);
    ASSERT_LE(card, Drought);
    ++dealt[card];
    EXPECT_EQ(Total(), 36 - i);
  }
  for (int t = 1; t < DeckTypeCount; ++t) {
    EXPECT_EQ(dealt[t], InitialDeckCounts[Solitaire][t]) << "type " << t;
    EXPECT_EQ(deckCounts[t], 0);
  }
  ResetFakeKit();
  EXPECT_EQ(DealCard(0), Empty);
  // An empty deck still asks once, with total minus one, which is -1. The fake answers 0 to that,
  // and DealCard has to return Empty.
  EXPECT_EQ(RandomCalls(), std::vector<int>{-1});
  EXPECT_EQ(Total(), 0);

  UseDeck(Endless);
  for (int i = 0; i < 500; ++i) ASSERT_NE(DealCard(1), Empty);
  EXPECT_EQ(std::memcmp(deckCounts, InitialDeckCounts[Endless], sizeof deckCounts), 0);
}

TEST_F(DealingTest, FiltersRedrawWithANewNumber) {
  // Each case: what the player holds or has running, then a draw of the
  // filtered card (r) followed by a Desert (r = 6).
  struct Case {
    const char* what;
    // The lambdas capture nothing and touch only globals, so they convert to plain function
    // pointers.
    void (*arrange)();
    int r;
  };
  const Case cases[] = {
      {"City in slot 6", [] { hands[0][6] = City; }, 32},
      {"Typhoon in slot 0", [] { hands[0][0] = Typhoon; }, 43},
      {"Drought in slot 3", [] { hands[0][3] = Drought; }, 44},
      {"mountain cut", [] { players[0].cutMountainTimer = 1; }, 0},
      {"water cut", [] { players[0].cutWaterTimer = 900; }, 7},
      {"wood cut", [] { players[0].cutWoodTimer = 5; }, 14},
      {"disaster cut: fire", [] { players[0].cutDisasterTimer = 1; }, 33},
      {"disaster cut: flood", [] { players[0].cutDisasterTimer = 1; }, 36},
      {"disaster cut: collapse", [] { players[0].cutDisasterTimer = 1; }, 39},
      {"disaster cut: typhoon", [] { players[0].cutDisasterTimer = 1; }, 43},
      {"disaster cut: drought", [] { players[0].cutDisasterTimer = 1; }, 44},
  };
  for (const Case& c : cases) {
    ResetGameState();
    ResetFakeKit();
    UseDeck(Endless);
    players[0].handLast = 2;  // the hand filters look at all seven slots
    c.arrange();
    ScriptRandom({c.r, 6});
    EXPECT_EQ(DealCard(0), Desert) << c.what;
    EXPECT_EQ(RandomCalls().size(), 2u) << c.what;
    // The other player is not affected.
    ResetFakeKit();
    // The same number now goes to player 1, who must receive the filtered card itself. A Desert
    // would mean that player 0's hand or timer had leaked across.
    ScriptRandom({c.r});
    EXPECT_NE(DealCard(1), Desert) << c.what;
  }
}

TEST_F(DealingTest, UnfilteredCardsPassWhileTimersRun) {
  UseDeck(Endless);
  players[0].cutMountainTimer = players[0].cutWaterTimer = players[0].cutWoodTimer = 10;
  players[0].cutDisasterTimer = 10;
  for (int r : {6, 23, 25, 27, 30, 32}) {
    ScriptRandom({r});
    EXPECT_NE(DealCard(0), Empty);
    EXPECT_EQ(RandomCalls().size(), 1u);
    ResetFakeKit();
  }
}

TEST_F(DealingTest, NothingDealableGivesEmptyInsteadOfRedrawingForever) {
  UseDeck(Solitaire);
  std::memset(deckCounts, 0, sizeof deckCounts);
  deckCounts[City] = 1;
  hands[0][4] = City;
  // The only card left is a City, which player 0 already holds. The deal must end with the count
  // untouched, so that player 1 can still draw it.
  EXPECT_EQ(DealCard(0), Empty);
  EXPECT_EQ(deckCounts[City], 1);
  EXPECT_EQ(DealCard(1), City);
  EXPECT_EQ(deckCounts[City], 0);

  // A count below zero holds no card and takes no share of the draw.
  deckCounts[Mountain] = -1;
  deckCounts[Desert] = 1;
  ResetFakeKit();
  ScriptRandom({0});
  EXPECT_EQ(DealCard(0), Desert);
  // Only the Desert counts, so the total is 1 and the argument 0; adding the -1 would have made
  // the total 0.
  EXPECT_EQ(RandomCalls(), std::vector<int>{0});
  EXPECT_EQ(deckCounts[Mountain], -1);
}

}  // namespace
